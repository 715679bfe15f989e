// What the note engine shows and where it goes next: the start texts, the
// progress lines, the limit screen, the runs over several RINs, and the
// refusals (a RIN outside INDIV2.DAT, a damaged chain, a full notes file,
// a line too long to hold).
#include <gtest/gtest.h>

#include <string>

#include "console/grid.h"
#include "flow/engine_fixture.h"

namespace quillet::testing {
namespace {

using console::kBright;
using console::kPlain;
using state::Step;
using Records = std::map<std::uint32_t, std::string>;

const Records kNotes = {{3, "00 00 01 'OLD' 00"}, {4, ""}};

class EngineScreen : public EngineFixture {
 protected:
  void SetUp() override {
    individuals({0, 1, 0});
    notes("1", kNotes);
  }
  // The run from the engine on, as the step loop runs it, until it waits.
  Stop run_from_engine(notes::Rin rin, std::string_view kind) {
    ss.state().current_rin = rin;
    ss.state().target = target_of_key(kind);
    ss.session.trap_armed = true;
    return ss.run(Step::append_notes);
  }
};

TEST_F(EngineScreen, StartAndProgressOfOneIndividual) {
  ss.con.place_cursor(10, 1);
  ss.con.put_text(std::string(80, 'X'));
  text("A\r\nB\r\nC\r\n");
  EXPECT_EQ(append(1), Step::finish_run);
  // erase_span (10, 15, 64) leaves columns 1-14 and 79-80.
  EXPECT_EQ(ss.row(10), std::string(14, 'X') + std::string(15, ' ') + "** STANDBY **" +
                            std::string(36, ' ') + "XX");
  EXPECT_EQ(ss.row(12), std::string(25, ' ') + "Processing line #  3");
  EXPECT_EQ(ss.text_at(12, 44, 3), " 3 ");
  EXPECT_EQ(ss.row(13), "");
}

TEST_F(EngineScreen, StartAndProgressOfAGroupRun) {
  text("A\r\nB\r\n");
  ss.state().group_stop_rin = 2;
  EXPECT_EQ(append(2, notes::Target::group), Step::finish_run);
  EXPECT_EQ(ss.row(12), std::string(25, ' ') + "Adding file: TEXT.TXT");
  EXPECT_EQ(ss.row(13), std::string(25, ' ') + "To notes in Rin #  2");
  EXPECT_EQ(ss.text_at(13, 44, 3), " 2 ");
}

TEST_F(EngineScreen, LimitScreenCellsAndKeyThatDecidesNothing) {
  std::string t;
  for (int i = 0; i < 705; ++i) t += "L\r\n";
  text(t);
  ss.state().last_key = "Y";
  // Without a key the engine stops at the limit screen's wait.
  EXPECT_THROW(append(1), console::ScriptExhausted);
  struct Piece {
    int row, col;
    std::string text;
    std::uint8_t colour;
  };
  const Piece pieces[] = {
      {2, 1, "You have reached the limit of ", kPlain},
      {2, 31, "704 ", kBright},
      {2, 35, "lines of text for ", kPlain},
      {2, 53, "RIN #", kPlain},
      {2, 58, " 1 ", kBright},
      {4, 1, "Input from ", kPlain},
      {4, 12, "TEXT.TXT", kBright},
      {4, 20, " terminated.", kPlain},
      {6, 1, "Press any key to continue ", kPlain},
  };
  for (const auto& p : pieces) {
    EXPECT_EQ(ss.text_at(p.row, p.col, static_cast<int>(p.text.size())), p.text) << p.text;
    EXPECT_TRUE(ss.all_colour(p.row, p.col, static_cast<int>(p.text.size()), p.colour)) << p.text;
  }
  for (int row : {1, 3, 5, 7, 10, 12, 13}) EXPECT_EQ(ss.row(row), "") << row;

  // With the key the run ends normally, and the key is not last_key; the
  // count of lines read includes the one over the limit.
  ss.type("Q");
  EXPECT_EQ(append(1), Step::finish_run);
  EXPECT_EQ(ss.state().text_line_count, 705u);
  EXPECT_EQ(ss.state().last_key, "Y");
  EXPECT_EQ(ss.term.keys_left(), 0u);
}

TEST_F(EngineScreen, ExactlyTheLimitShowsNoLimitScreen) {
  std::string t;
  for (int i = 0; i < 704; ++i) t += "L\r\n";
  text(t);
  EXPECT_EQ(append(1), Step::finish_run);
  EXPECT_EQ(ss.state().text_line_count, 704);
  EXPECT_EQ(ss.row(2), "");
  EXPECT_EQ(ss.text_at(12, 44, 5), " 704 ");
}

TEST_F(EngineScreen, AllIndividualsRunVisitsEveryRinThenFinishes) {
  text("AB");
  EXPECT_EQ(run_from_engine(1, "A"), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  EXPECT_EQ(ss.row(2), std::string(31, ' ') + "** FINISHED **");
  // RINs 1 and 3 had no notes: they got blocks 2 and 3 in turn; RIN 2's
  // chain went on in its first block.
  std::string indiv = indiv_before;
  indiv.replace(92, 92, individual_bytes(1, 2));
  indiv.replace(3 * 92, 92, individual_bytes(3, 3));
  EXPECT_EQ(indiv_file(), indiv);
  EXPECT_EQ(hex_notation(notes_file()),
            hex_notation(notes_with({{3, "00 00 01 'OLD' 00 01 'AB' 00"},
                                     {5, "00 00 01 'AB' 00"},
                                     {6, ""},
                                     {7, "00 00 01 'AB' 00"},
                                     {8, ""}},
                                    "3")));
  EXPECT_FALSE(std::filesystem::exists(ss.file("REPEAT.$$$")));
}

TEST_F(EngineScreen, GroupRunEndsAfterItsLargestRin) {
  individuals(std::vector<std::uint16_t>(10, 0));
  notes("0", {});
  text("AB");
  auto& st = ss.state();
  st.rin_list[0] = 3;
  st.rin_list[1] = 7;
  st.rin_list[2] = 9;  // beyond group_stop_rin: never reached
  st.group_stop_rin = 7;
  st.group_next = 2;
  EXPECT_EQ(run_from_engine(3, "G"), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  std::string indiv = indiv_before;
  indiv.replace(3 * 92, 92, individual_bytes(3, 1));
  indiv.replace(7 * 92, 92, individual_bytes(7, 2));
  EXPECT_EQ(indiv_file(), indiv);
  EXPECT_EQ(st.last_rin, 7);
}

// A run over several individuals looks up each of its files in the
// directory once, not once per individual, REPEAT.$$$ is only created and
// deleted (nothing stands there to remove first), and, in a run that
// keeps no record of what it writes, each individual costs one sync,
// whether its link is a first note's notes pointer in INDIV2.DAT or the
// end of a chain in NOTES2.DAT: the individuals holding the text stay a
// prefix of the run.
TEST_F(EngineScreen, ARunFindsItsFilesOnceAndSyncsOncePerIndividual) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> notes_refs;
    Records notes;
  } cases[] = {
      {"first notes only", {0, 0, 0, 0}, {}},
      {"first notes and appends", {0, 1, 0, 2}, {{3, "00 00 01 'A' 00"}, {5, "00 00 01 'B' 00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    individuals(c.notes_refs);
    notes(std::to_string(c.notes.size()), c.notes);
    text("AB");
    ss.fs.reset_counts();
    EXPECT_EQ(run_from_engine(1, "A"), Stop::waiting_for_key);
    EXPECT_EQ(ss.last_step(), Step::finish_run);
    EXPECT_EQ(ss.fs.count(os::FileOp::find), 3);
    EXPECT_EQ(ss.fs.count(os::FileOp::remove), 3);
    // INDIV2.DAT and NOTES2.DAT for each individual, the text once (the
    // first individual plans the three after it), two for each REPEAT.$$$,
    // and the two that hold the database's locks for the run.
    EXPECT_EQ(ss.fs.count(os::FileOp::open), 4 * 2 + 1 + 3 * 2 + 2);
    // NOTES2.DAT for the new blocks of all four, then before each later
    // individual's link the file that holds the link before it, and at
    // the end the file that holds the last one.
    EXPECT_EQ(ss.fs.count(os::FileOp::sync), 1 + 3 + 1);
    ss.session.files.close_all();
    ss.session.database.release();
  }
}

TEST_F(EngineScreen, IncompleteLastIndividualRecordIsNeverReached) {
  // Three whole individuals and part of a fourth.
  individuals({0, 0, 0, 0});
  indiv_before.resize(4 * 92 + 46);
  ss.write("INDIV2.DAT", indiv_before);
  text("AB");
  EXPECT_EQ(append(1, notes::Target::all), Step::carry_over);
  EXPECT_EQ(ss.state().last_rin, 3);
  ss.state().current_rin = 3;
  EXPECT_EQ(append(3, notes::Target::all), Step::finish_run);
}

TEST_F(EngineScreen, DamagedChainInAnAllRunGoesOnWithTheNextRin) {
  individuals({0, 1, 0});
  notes("1", {{3, "01 00 01 'OLD'"}, {4, ""}});
  text("AB");
  ss.type(" ");
  EXPECT_EQ(run_from_engine(1, "A"), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  std::string indiv = indiv_before;
  indiv.replace(92, 92, individual_bytes(1, 2));
  indiv.replace(3 * 92, 92, individual_bytes(3, 3));
  EXPECT_EQ(indiv_file(), indiv);
}

// A multi-RIN run keeps lines for the terminal: what it did so far, the
// last RIN extended, the next to do and the command that finishes the run
// from there; a run that reached its end keeps only what it did. The
// run's tally counts who received the text and who was left unchanged.
TEST_F(EngineScreen, AMultiRinRunKeepsTheResumeLinesAndItsTally) {
  individuals({0, 1, 0});
  notes("1", {{3, "01 00 01 'OLD'"}, {4, ""}});  // RIN 2's chain loops
  text("AB");
  EXPECT_EQ(run_from_engine(1, "A"), Stop::waiting_for_key);  // at RIN 2's refusal
  EXPECT_EQ(ss.term.exit_note(),
            "Notes extended: 1 individual received the text\n"
            "quillet: last RIN whose notes were extended: 1; next RIN to do: 2.\n"
            "quillet: to finish the run: quillet add . text.txt --all --from 2\n");
  ss.type(" ");
  // RIN 2 again (the wait was cut short before its outcome was counted),
  // then RIN 3.
  EXPECT_EQ(ss.run(Step::append_notes), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  EXPECT_EQ(ss.term.exit_note(),
            "Notes extended: 2 individuals received the text\n"
            "Left unchanged: 1 individual, RIN # 2\n");
  const state::RunTally& t = ss.session.tally;
  EXPECT_TRUE(t.attempted);
  EXPECT_EQ(t.extended, 2);
  EXPECT_EQ(t.unchanged, (std::vector<notes::Rin>{2}));
  EXPECT_EQ(t.last_extended, 3);
}

// A group run stopped after its first RIN names the RINs of its list not
// yet done, in order, stretches as ranges; the locations are the typed
// ones as host paths, quoted for the shell.
TEST_F(EngineScreen, AGroupRunNamesTheRinsNotYetDone) {
  struct Case {
    std::vector<notes::Rin> list;
    const char* data_dir;
    const char* text_path;
    const char* command;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, "", "text.txt", "quillet add . text.txt --rins 2-5"},
      {{1, 3, 4, 6}, "", "text.txt", "quillet add . text.txt --rins 3-4,6"},
      {{1, 2, 4}, "", "text.txt", "quillet add . text.txt --rins 2,4"},
      {{1, 6}, ".\\", ".\\TEXT.TXT", "quillet add . ./TEXT.TXT --rins 6"},
  };
  for (const Case& c : cases) {
    EngineRun run;
    run.individuals({0, 0, 0, 0, 0, 0});
    run.notes("1", {});
    run.text("AB");
    auto& st = run.ss.state();
    st.db.data_dir = c.data_dir;
    st.text_path = c.text_path;
    std::copy(c.list.begin(), c.list.end(), st.rin_list.begin());
    st.group_stop_rin = c.list.back();
    st.group_next = 2;
    ASSERT_EQ(run.append(1, notes::Target::group), Step::carry_over) << c.command;
    EXPECT_EQ(run.ss.term.exit_note(),
              "Notes extended: 1 individual received the text\n"
              "quillet: last RIN whose notes were extended: 1; next RIN to do: " +
                  std::to_string(c.list[1]) + ".\nquillet: to finish the run: " + c.command + "\n")
        << c.command;
  }
}

TEST_F(EngineScreen, TheResumeLinesNameTheRinANotesFileFullStoppedAt) {
  individuals({0, 0, 0});
  notes("65534", {});
  text("AB");
  ss.type(" ");
  EXPECT_EQ(run_from_engine(1, "A"), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  EXPECT_EQ(ss.term.exit_note(),
            "Notes extended: 1 individual received the text\n"
            "Left unchanged: 1 individual, RIN # 2\n"
            "quillet: last RIN whose notes were extended: 1; next RIN to do: 2.\n"
            "quillet: to finish the run: quillet add . text.txt --all --from 2\n");
  EXPECT_EQ(ss.row(10), std::string(10, ' ') + "Notes extended: 1 individual received the text");
  EXPECT_EQ(ss.row(11), std::string(10, ' ') + "Left unchanged: 1 individual, RIN # 2");
}

TEST_F(EngineScreen, ARunForOneIndividualKeepsOnlyWhatItDid) {
  text("AB");
  EXPECT_EQ(run_from_engine(1, ""), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  EXPECT_EQ(ss.term.exit_note(), "Notes extended: 1 individual received the text\n");
  EXPECT_EQ(ss.session.tally.extended, 1);
}

TEST_F(EngineScreen, FullNotesFileEndsAnAllRunAfterTheIndividualsDone) {
  individuals({0, 0, 0});
  notes("65534", {});
  text("AB");
  ss.type(" ");
  EXPECT_EQ(run_from_engine(1, "A"), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::finish_run);
  std::string indiv = indiv_before;
  indiv.replace(92, 92, individual_bytes(1, 65535));
  EXPECT_EQ(indiv_file(), indiv);
}

TEST_F(EngineScreen, RinOutsideIndividualFileIsRefused) {
  struct Case {
    notes::Rin rin;
    std::size_t indiv_length;
  };
  const Case cases[] = {
      {0, 4 * 92},           // the header
      {4, 4 * 92},           // past the end
      {3, 3 * 92 + 91},      // an incomplete record
      {4294967295, 4 * 92},  // the largest RIN there is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rin);
    EngineRun t;
    t.individuals({0, 1, 0});
    t.indiv_before.resize(c.indiv_length, '\0');
    t.ss.write("INDIV2.DAT", t.indiv_before);
    t.notes("1", kNotes);
    t.text("AB");
    EXPECT_THROW(t.append(c.rin), console::ScriptExhausted);
    EXPECT_EQ(t.ss.text_at(15, 15, 5), "RIN #");
    EXPECT_NE(t.ss.row(15).find("is not in INDIV2.DAT; nothing was added."), std::string::npos)
        << t.ss.screen();
    t.ss.type(" ");
    EXPECT_EQ(t.append(c.rin), Step::finish_run);
    EXPECT_EQ(t.indiv_file(), t.indiv_before);
    EXPECT_EQ(t.notes_file(), t.notes_before);
  }
}

TEST_F(EngineScreen, DamagedChainIsLeftAloneAndNamed) {
  struct Case {
    const char* name;
    std::string field;
    Records records;
  };
  const Case cases[] = {
      {"past the end", "9", {{3, "05 00 01 'OLD' 00"}, {4, ""}}},
      {"a loop", "2", {{3, "02 00 01 'OLD'"}, {4, ""}, {5, "01 00 01 'B'"}, {6, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun t;
    t.individuals({0, 1, 0});
    t.notes(c.field, c.records);
    t.text("AB");
    const int tones = t.ss.tones();
    EXPECT_THROW(t.append(2), console::ScriptExhausted);
    EXPECT_EQ(t.ss.row(15), std::string(14, ' ') + "Notes of RIN # 2 are damaged; left unchanged.");
    EXPECT_EQ(t.ss.row(17), std::string(14, ' ') + "Press any key to continue");
    EXPECT_EQ(t.ss.tones(), tones + 1);
    t.ss.type(" ");
    EXPECT_EQ(t.append(2), Step::finish_run);
    EXPECT_EQ(t.ss.row(15), "") << "erased after the key";
    EXPECT_EQ(t.ss.row(17), "");
    EXPECT_EQ(t.notes_file(), t.notes_before);
    EXPECT_EQ(t.indiv_file(), t.indiv_before);
  }
}

TEST_F(EngineScreen, DamagedDatabaseIsRefusedWhole) {
  struct Case {
    const char* field;
    Records records;
    std::vector<std::string> rows;  // from row 10
  } cases[] = {
      {"2.5",
       kNotes,
       {"NOTES2.DAT is damaged: its header holds no block number; nothing was added."}},
      {"-3",
       kNotes,
       {"NOTES2.DAT is damaged: its header holds no block number; nothing was added."}},
      {"abc!!",
       kNotes,
       {"NOTES2.DAT is damaged: its header holds no block number; nothing was added."}},
      {"1",
       {{3, "02 00 01 'OLD'"}, {4, ""}, {5, "00 00 01 'B' 00"}, {6, ""}},
       {"NOTES2.DAT is damaged: blocks up to 2 are in use but its header says 1;",
        "nothing was added."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EngineRun t;
    t.individuals({0, 1, 0});
    t.notes(c.field, c.records);
    t.text("AB");
    const int tones = t.ss.tones();
    EXPECT_EQ(t.append(1, notes::Target::all), Step::restart_or_quit)
        << "no individual can be done";
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t.ss.row(10 + static_cast<int>(i)), std::string(2, ' ') + c.rows[i]);
    }
    EXPECT_EQ(t.ss.row(11 + static_cast<int>(c.rows.size())),
              std::string(24, ' ') + "<R>estart or <Q>uit ?");
    EXPECT_EQ(t.ss.tones(), tones + 1);
    EXPECT_EQ(t.notes_file(), t.notes_before);
    EXPECT_EQ(t.indiv_file(), t.indiv_before);
  }
  // An empty notes file while a notes pointer is set.
  EngineRun t;
  t.individuals({0, 1, 0});
  t.ss.write("NOTES2.DAT", "");
  EXPECT_EQ(t.append(1, notes::Target::all), Step::restart_or_quit);
  EXPECT_EQ(t.ss.row(10), "  NOTES2.DAT is damaged: it is empty but 1 individual has notes;");
  EXPECT_EQ(t.ss.row(11), "  nothing was added.");
  EXPECT_EQ(t.notes_file(), "");
  EXPECT_EQ(t.indiv_file(), t.indiv_before);
}

TEST_F(EngineScreen, FullNotesFileWritesNothingForThatIndividual) {
  struct Case {
    const char* name;
    std::string field;
    notes::Rin rin;
    std::string text;
    bool full;
  };
  const Case cases[] = {
      {"a first note needs block 65536", "65535", 1, "AB", true},
      {"a chain that fits in its last block", "65535", 2, "AB", false},
      {"a chain that needs block 65536", "65535", 2, std::string(300, 'x'), true},
      {"a first note that needs two blocks from 65535", "65534", 1, std::string(300, 'x'), true},
      {"a first note in block 65535", "65534", 1, "AB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun t;
    t.individuals({0, 1, 0});
    t.notes(c.field, kNotes);
    t.text(c.text);
    if (c.full) t.ss.type(" ");
    t.ss.state().last_key = "Y";
    EXPECT_EQ(t.append(c.rin), Step::finish_run);
    EXPECT_EQ(t.ss.term.keys_left(), 0u);
    if (c.full) {
      EXPECT_EQ(t.ss.row(10), std::string(9, ' ') + "NOTES2.DAT is full: the notes of RIN # " +
                                  std::to_string(static_cast<int>(c.rin)) + " are left unchanged.");
      EXPECT_EQ(t.ss.row(12), std::string(9, ' ') + "Press any key to continue");
      EXPECT_EQ(t.notes_file(), t.notes_before);
      EXPECT_EQ(t.indiv_file(), t.indiv_before);
      EXPECT_EQ(t.ss.state().last_key, "Y");
    } else {
      EXPECT_NE(t.notes_file(), t.notes_before);
    }
  }
}

TEST_F(EngineScreen, LineTooLongToHoldIsNotAnAsciiTextFile) {
  text("AB\r\n" + std::string(40000, 'x') + "\r\n");
  EXPECT_EQ(run_from_engine(2, ""), Stop::waiting_for_key);
  EXPECT_EQ(ss.last_step(), Step::restart_or_quit);
  EXPECT_EQ(ss.row(10), std::string(14, ' ') + "Your file seems to not be an ASCII text file.");
  EXPECT_EQ(notes_file(), notes_before);
  EXPECT_EQ(indiv_file(), indiv_before);
}

// A word processor's document, a PDF or a binary file holds control bytes
// that no text file does: the first line holding one stops the run before
// anything is written for the individual, whether it has notes or not.
TEST_F(EngineScreen, AControlByteIsNotAnAsciiTextFileAndNothingIsWritten) {
  std::vector<int> refused;
  for (int b = 1; b < 32; ++b) {
    if (b != 9 && b != 10 && b != 12 && b != 13 && b != 26) refused.push_back(b);
  }
  for (notes::Rin rin : {1u, 2u}) {
    for (int b : refused) {
      SCOPED_TRACE(::testing::Message() << "byte " << b << ", RIN " << rin);
      ss.con.clear_screen();
      individuals({0, 1});
      notes("2", {{3, "00 00 01 'OLD' 00"}});
      text("AB\r\nC" + std::string(1, static_cast<char>(b)) + "D\r\nEF\r\n");
      EXPECT_EQ(run_from_engine(rin, ""), Stop::waiting_for_key);
      EXPECT_EQ(ss.last_step(), Step::restart_or_quit);
      EXPECT_EQ(ss.row(10), std::string(14, ' ') + "Your file seems to not be an ASCII text file.");
      EXPECT_EQ(notes_file(), notes_before);
      EXPECT_EQ(indiv_file(), indiv_before);
    }
  }
}

}  // namespace
}  // namespace quillet::testing
