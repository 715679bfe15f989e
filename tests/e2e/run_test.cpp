// Whole runs of quillet in a pseudo-terminal, from the banner to the exit,
// over databases on disk: the all-individuals road, the repeat road, a
// mistyped data directory, Ctrl-C in the middle of a long run, a write
// that fails, and two programs on one database. After
// each run the files are read back with the decoder and held against what
// the run must have made of them, byte for byte where nothing may change.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/run_support.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIndividualBytes = 92;
constexpr std::size_t kNotesRefOffset = 90;
// Long enough for a run over a few thousand individuals on a slow disk.
constexpr Timeout kRunTimeout{20000};

// No line up to this length is split by the engine, whatever its notes
// held before: the split needs more than 253 bytes of pending stream, and
// at most 130 are pending before a line is added.
constexpr std::size_t kLongestUnsplit = 120;

bool has_splittable_line(const Lines& lines) {
  for (const std::string& l : lines) {
    if (l.size() > kLongestUnsplit) return true;
  }
  return false;
}

// The database's files as a run found them.
struct Before {
  std::string indiv;
  std::string name;
  std::string marr;
  std::vector<Lines> notes;
};

Before snapshot(const std::string& dir) {
  return {read_file(dir + "/INDIV2.DAT"), read_file(dir + "/NAME2.DAT"),
          read_file(dir + "/MARR2.DAT"), all_notes(dir)};
}

std::uint16_t notes_ref(const std::string& indiv, std::size_t rin) {
  const std::size_t at = rin * kIndividualBytes + kNotesRefOffset;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(indiv[at]) |
                                    (static_cast<unsigned char>(indiv[at + 1]) << 8));
}

// INDIV2.DAT may change only in the notes pointer of individuals that had
// none, and each of them must have one afterwards.
void expect_only_new_notes_refs(const std::string& before, const std::string& after) {
  ASSERT_EQ(after.size(), before.size());
  int faults = 0;
  for (std::size_t i = 0; i < before.size() && faults < 5; ++i) {
    if (before[i] == after[i]) continue;
    const std::size_t rin = i / kIndividualBytes;
    const std::size_t offset = i % kIndividualBytes;
    const bool pointer = offset == kNotesRefOffset || offset == kNotesRefOffset + 1;
    if (rin == 0 || !pointer || notes_ref(before, rin) != 0) {
      ADD_FAILURE() << "INDIV2.DAT changed at byte " << i << " (RIN " << rin << ", byte " << offset
                    << " of its record)";
      ++faults;
    }
  }
  for (std::size_t rin = 1; (rin + 1) * kIndividualBytes <= before.size() && faults < 5; ++rin) {
    if (notes_ref(before, rin) == 0 && notes_ref(after, rin) == 0) {
      ADD_FAILURE() << "RIN " << rin << " had no notes and got no notes pointer";
      ++faults;
    }
  }
}

// Each individual's notes are its old lines followed by `added` so many
// times over.
void expect_notes(const std::vector<Lines>& old_notes, const std::vector<Lines>& now,
                  const Lines& added, int times) {
  ASSERT_EQ(now.size(), old_notes.size());
  int faults = 0;
  for (std::size_t i = 0; i < now.size() && faults < 5; ++i) {
    Lines want = old_notes[i];
    for (int t = 0; t < times; ++t) want.insert(want.end(), added.begin(), added.end());
    if (now[i] != want) {
      ADD_FAILURE() << "RIN " << i + 1 << " holds " << ::testing::PrintToString(now[i])
                    << "\nwanted " << ::testing::PrintToString(want);
      ++faults;
    }
  }
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A text with the cases the engine folds and filters: an empty first line,
// a run of empty lines, a line of a tab alone, a character above 127, a
// last line without its end.
constexpr std::string_view kParishText =
    "\r\n"
    "From the parish register of St Mary, 1850.\r\n"
    "\r\n"
    "\r\n"
    "Baptised by the Rev. J. Hale.\r\n"
    "\t\r\n"
    "Witness: Ann Caf\xc3\xa9 and T. Moor\r\n"
    "Entry copied 1996";

class Run : public ::testing::Test {
 protected:
  PtySession::Options in_dir() const { return {.cwd = dir.str()}; }

  // From the banner to the start of an all-individuals run, the program
  // started in the database's directory: Enter for both directories.
  static void start_all_individuals(PtySession& s, std::string_view text_name,
                                    std::string_view confirm_key) {
    ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
    s.type("C");
    ASSERT_TRUE(s.wait_for_text(3, "Data Files :"));
    s.enter("");
    ASSERT_TRUE(s.wait_for_row(3, at(14, "Drive:\\path\\ of PAF Data Files : default")));
    ASSERT_TRUE(s.wait_for_text(5, "Text File :"));
    s.enter("");
    ASSERT_TRUE(s.wait_for_row(5, at(14, "Drive\\Path\\ of input Text File : default")));
    s.enter(text_name);
    ASSERT_TRUE(s.wait_for_row(10, at(17, "Is the above data correct ? [Y/N]")));
    s.type(confirm_key);
    ASSERT_NO_FATAL_FAILURE(choose_all(s, text_name));
  }

  // At the target choice: A, then Y at the confirmation.
  static void choose_all(PtySession& s, std::string_view text_name) {
    ASSERT_TRUE(s.wait_for_row(11, at(14, "<S>pecific rin, a <G>roup of rins or to <A>ll rins ?")));
    s.type("A");
    ASSERT_TRUE(
        s.wait_for_row(4, at(18, "You have just request to add " + std::string(text_name))));
    ASSERT_TRUE(s.wait_for_row(9, at(18, "<Y>es, <R>e-enter selection, or <Q>uit")));
    s.type("Y");
  }

  static void wait_for_completion(PtySession& s) {
    ASSERT_TRUE(s.wait_for_row(
        5, at(11, "You have just added an ASCII Text file to your PAF notes"), kRunTimeout));
    ASSERT_TRUE(s.wait_for_row(8, at(20, "Would you like to add another file [Y/N] ?")));
  }

  TempDir dir;
};

// The road of a typical run with A for all individuals, on the demo
// database: every individual gets the text after its old notes, and
// nothing else changes.
TEST_F(Run, AllIndividualsOnTheDemoDatabase) {
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  const std::string text = read_file(dir.file("SAMPLE.TXT"));
  const Lines added = appended_lines(text);
  ASSERT_FALSE(has_splittable_line(added)) << "the expected notes assume no line is split";
  const Before before = snapshot(dir.str());
  const std::string old_notes = read_file(dir.file("NOTES2.DAT"));
  std::set<std::string> files = entries(dir.str());

  PtySession s(in_dir());
  s.watch_for("Checking Note File");  // a database just entered is checked first
  s.watch_for("** STANDBY **");
  s.watch_for("Adding file: SAMPLE.TXT");
  ASSERT_NO_FATAL_FAILURE(start_all_individuals(s, "SAMPLE.TXT", keys::kEnter));
  ASSERT_NO_FATAL_FAILURE(wait_for_completion(s));
  EXPECT_TRUE(s.seen("Checking Note File"));
  EXPECT_TRUE(s.seen("** STANDBY **"));
  EXPECT_TRUE(s.seen("Adding file: SAMPLE.TXT"));
  s.type("N");
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished) << s.screen();
  EXPECT_EQ(end.code, 0);

  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
  expect_notes(before.notes, all_notes(dir.str()), added, 1);
  EXPECT_EQ(read_file(dir.file("NAME2.DAT")), before.name);
  EXPECT_EQ(read_file(dir.file("MARR2.DAT")), before.marr);
  expect_only_new_notes_refs(before.indiv, read_file(dir.file("INDIV2.DAT")));
  files.insert("quillet-backups");
  EXPECT_EQ(entries(dir.str()), files);  // no REPEAT.$$$ left behind
  // The run reached its end, and its record says so.
  const ProgramRun resume = run_quillet({"resume", "."}, dir.str());
  EXPECT_EQ(resume.status, 0) << resume.err;
  EXPECT_EQ(resume.out.rfind("Nothing to resume in .", 0), 0u) << resume.out;

  // The backup made before the run's first write gives the old files back.
  const ProgramRun undo = run_quillet({"undo", "."}, dir.str());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), before.indiv);
  EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), old_notes);
}

// Y after the completion text, then 1 (same database, same text): the
// target choice comes back at once on a cleared screen, without the notes
// check; a second run over all individuals adds the text once more, and,
// text having been added, a key other than Y or N at the completion text
// ends as N does: the screen is cleared, and what each run did and where
// its backup is stay in the terminal.
TEST_F(Run, RepeatWithTheSameDatabaseAndText) {
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  const Lines added = appended_lines(read_file(dir.file("SAMPLE.TXT")));
  ASSERT_FALSE(has_splittable_line(added)) << "the expected notes assume no line is split";
  const Before before = snapshot(dir.str());
  const std::string old_notes = read_file(dir.file("NOTES2.DAT"));
  std::set<std::string> files = entries(dir.str());

  PtySession s(in_dir());
  ASSERT_NO_FATAL_FAILURE(start_all_individuals(s, "SAMPLE.TXT", "Y"));
  ASSERT_NO_FATAL_FAILURE(wait_for_completion(s));
  s.type("Y");
  ASSERT_TRUE(s.wait_for_row(2, at(15, "1> Same Data Base, Same Text File ?")));
  ASSERT_TRUE(s.wait_for_row(7, at(15, "Select choice by number")));
  s.watch_for("Checking Note File");
  s.type("1");
  ASSERT_TRUE(s.wait_for_row(11, at(14, "<S>pecific rin, a <G>roup of rins or to <A>ll rins ?")));
  for (int r = 1; r <= 25; ++r) {
    if (r == 10) {
      EXPECT_EQ(s.row(r), at(14, "Import text to a :"));
    } else if (r != 11) {
      EXPECT_EQ(s.row(r), "") << "row " << r << "\n" << s.screen();
    }
  }
  EXPECT_FALSE(s.seen("Checking Note File"));
  // Choice 1 keeps the text, and with it its name for the confirmation.
  ASSERT_NO_FATAL_FAILURE(choose_all(s, "SAMPLE.TXT"));
  ASSERT_NO_FATAL_FAILURE(wait_for_completion(s));
  s.watch_for("TERMINATED");
  s.type("Q");
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished) << s.screen();
  EXPECT_EQ(end.code, 0);
  EXPECT_FALSE(s.seen("TERMINATED"));
  const std::string backup = "Backup of the files before the run: quillet-backups/";
  // The lines left in the terminal, each one whole again where it wrapped.
  std::vector<std::string> left(1);
  for (int r = 1; r <= 25; ++r) {
    left.back() += s.row(r);
    if (s.row(r).size() < 80 && !left.back().empty()) left.emplace_back();
  }
  ASSERT_GE(left.size(), 4u) << s.screen();
  EXPECT_EQ(left[0], "Run 1: Notes extended: 50 individuals received the text") << s.screen();
  EXPECT_EQ(left[1].rfind("Run 1: " + backup, 0), 0u) << s.screen();
  EXPECT_EQ(left[2], "Run 2: Notes extended: 50 individuals received the text") << s.screen();
  EXPECT_EQ(left[3].rfind("Run 2: " + backup, 0), 0u) << s.screen();
  EXPECT_NE(left[1].substr(7), left[3].substr(7));

  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
  expect_notes(before.notes, all_notes(dir.str()), added, 2);
  EXPECT_EQ(read_file(dir.file("NAME2.DAT")), before.name);
  EXPECT_EQ(read_file(dir.file("MARR2.DAT")), before.marr);
  expect_only_new_notes_refs(before.indiv, read_file(dir.file("INDIV2.DAT")));
  files.insert("quillet-backups");
  EXPECT_EQ(entries(dir.str()), files);

  // Each run made a backup of its own: two undos give the files as they
  // were before the first run, and a third finds nothing left to undo.
  std::size_t backups = 0;
  for (const auto& e : fs::directory_iterator(dir.file("quillet-backups"))) {
    backups += e.path().filename().string().ends_with(".manifest-run.txt") ? 1 : 0;
  }
  EXPECT_EQ(backups, 2u);
  EXPECT_EQ(run_quillet({"undo", "."}, dir.str()).status, 0);
  expect_notes(before.notes, all_notes(dir.str()), added, 1);
  EXPECT_EQ(run_quillet({"undo", "."}, dir.str()).status, 0);
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), before.indiv);
  EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), old_notes);
  EXPECT_EQ(run_quillet({"undo", "."}, dir.str()).status, 2);
}

// A data directory that does not exist is named on row 10 as a path not
// found, not as a directory without PAF data; quitting there leaves the
// working directory as it was.
TEST_F(Run, MissingDataDirectoryIsAPathNotFound) {
  struct Case {
    const char* typed;
    const char* shown;  // the directory as the program completes it
  };
  const Case cases[] = {
      {"NOSUCH", "NOSUCH\\"},
      {"NO\\SUCH\\DIR\\", "NO\\SUCH\\DIR\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::set<std::string> before = entries(dir.str());
    PtySession s(in_dir());
    ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
    s.type("C");
    ASSERT_TRUE(s.wait_for_text(3, "Data Files :"));
    s.enter(c.typed);

    const std::string message = std::string("Path ") + c.shown + " not found";
    ASSERT_TRUE(s.wait_for_row(10, at(25, message)));
    ASSERT_TRUE(s.wait_for_row(12, at(26, "<R>e-enter or <Q>uit ?")));
    const int dir_end = 25 + 5 + static_cast<int>(std::string_view(c.shown).size());
    EXPECT_TRUE(s.bold(10, 25));            // "Path "
    EXPECT_TRUE(s.bold(10, dir_end - 1));   // the directory's last character
    EXPECT_FALSE(s.bold(10, dir_end + 1));  // " not found"
    EXPECT_GE(s.bells(), 1);
    // The text is not asked for yet: its fields stand empty.
    EXPECT_EQ(s.row(5), at(14, "Drive\\Path\\ of input Text File :"));
    EXPECT_EQ(s.row(7), at(14, "Name.ext of input Text File    :"));

    s.type("Q");
    ASSERT_TRUE(s.wait_for_row(2, at(34, "* TERMINATED *")));
    const ExitStatus end = s.wait_exit();
    ASSERT_TRUE(end.finished) << s.screen();
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(entries(dir.str()), before);
  }
}

// Texts as Linux editors write them: lines ended by LF alone, and UTF-8
// whose letters with accents, quotes and dashes reach the notes folded to
// ASCII. Every individual gets exactly those lines after its old notes.
TEST_F(Run, LinuxTextFilesReadAsTheirLines) {
  struct Case {
    const char* what;
    std::string text;
    Lines added;
  };
  const Case cases[] = {
      {"LF line ends",
       "Source: parish register.\nSecond line\n\nAfter a break\n",
       {"", "Source: parish register.", "Second line", "", "After a break"}},
      {"UTF-8",
       "H\u00e9l\u00e8ne Gagnon, n\u00e9e \u00e0 Qu\u00e9bec\r\n"
       "\u201cQuoted\u201d \u2013 dash\u2026\u00a0end\n\n"
       "Stra\u00dfe, \u00c5s, Bj\u00f6rn, \u0142\n",
       {"", "Helene Gagnon, nee a Quebec", "\"Quoted\" - dash... end", "",
        "Strasse, As, Bjorn, l"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    ASSERT_NO_FATAL_FAILURE(make_demo(here.str()));
    write_file(here.file("LINUX.TXT"), c.text);
    ASSERT_EQ(appended_lines(c.text), c.added);
    const Before before = snapshot(here.str());

    PtySession s({.cwd = here.str()});
    ASSERT_NO_FATAL_FAILURE(start_all_individuals(s, "LINUX.TXT", "Y"));
    ASSERT_NO_FATAL_FAILURE(wait_for_completion(s));
    EXPECT_EQ(s.row(10), at(11, "Notes extended: 50 individuals received the text"));
    s.type("N");
    const ExitStatus end = s.wait_exit();
    ASSERT_TRUE(end.finished) << s.screen();
    EXPECT_EQ(end.code, 0);

    EXPECT_EQ(check_database(here.str()), std::vector<std::string>{});
    expect_notes(before.notes, all_notes(here.str()), c.added, 1);
    EXPECT_EQ(read_file(here.file("NAME2.DAT")), before.name);
    EXPECT_EQ(read_file(here.file("MARR2.DAT")), before.marr);
    expect_only_new_notes_refs(before.indiv, read_file(here.file("INDIV2.DAT")));
  }
}

// A folder named in UTF-8 is reached as typed and shown on the screen as
// typed; "~/..." is the home directory. Each location gets a separator.
TEST_F(Run, TypedLocationsReachFoldersNamedInUtf8AndTheHomeDirectory) {
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.file("d\u00e4t\u00e4")));
  fs::create_directories(dir.file("home/texts"));
  write_file(dir.file("home/texts/NOTES.TXT"), "A line\n");
  PtySession::Options options = in_dir();
  options.env.push_back("HOME=" + dir.file("home"));
  PtySession s(options);
  ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
  s.type("C");
  ASSERT_TRUE(s.wait_for_text(3, "Data Files :"));
  s.enter("d\u00e4t\u00e4");
  ASSERT_TRUE(s.wait_for_row(3, at(14, "Drive:\\path\\ of PAF Data Files : d\u00e4t\u00e4\\")));
  ASSERT_TRUE(s.wait_for_text(5, "Text File :"));
  s.enter("~/texts");
  ASSERT_TRUE(s.wait_for_row(5, at(14, "Drive\\Path\\ of input Text File : ~/texts/")));
  s.enter("notes.txt");
  EXPECT_TRUE(s.wait_for_row(10, at(17, "Is the above data correct ? [Y/N]")));
}

// Ctrl-C while an all-individuals run goes through a large database ends
// the program between two individuals: the terminal comes back as it was,
// and every individual holds its old notes, or its old notes and the whole
// text, the ones with the text being the first RINs; the terminal is left
// lines naming the last of them, the next RIN to do and the command that
// finishes the run, which then gives everyone else the text once.
TEST_F(Run, CtrlCInTheMiddleOfAnAllIndividualsRunLeavesNoIndividualHalfDone) {
  // Enough people that the run is still under way when the signal comes,
  // however slowly a loaded machine lets the test watch it; RINs of three
  // digits and more show that the resume line fits its row.
  constexpr int kPeople = 12000;
  PafFixture db;
  for (int i = 1; i <= kPeople; ++i) {
    Lines notes = {"Person " + std::to_string(i) + " of the parish."};
    if (i % 7 == 0) {
      // Notes over several blocks, so that appends resume in every kind of
      // last block.
      for (int k = 0; k < i % 5 + 2; ++k)
        notes.push_back(std::string(70 + i % 40, static_cast<char>('a' + k)));
    }
    db.individual("PERSON" + std::to_string(i), "Given").notes(notes);
  }
  db.write(dir.str());
  write_file(dir.file("SAMPLE.TXT"), kParishText);
  const Lines added = appended_lines(kParishText);
  const Before before = snapshot(dir.str());

  PtySession s(in_dir());
  ASSERT_NO_FATAL_FAILURE(start_all_individuals(s, "SAMPLE.TXT", "Y"));
  ASSERT_TRUE(s.wait_for_row(12, at(26, "Adding file: SAMPLE.TXT")));
  // Some individuals done, so that the signal meets a run under way.
  int shown = 0;
  ASSERT_TRUE(s.wait_until(
      [&] {
        const std::string r = s.row(13);
        const std::string label = at(26, "To notes in Rin # ");
        if (r.rfind(label, 0) != 0) return false;
        shown = std::atoi(r.c_str() + label.size());
        return shown >= 3;
      },
      "a RIN of 3 or more on row 13"));
  s.type(keys::kCtrlC);
  const ExitStatus end = s.wait_exit(kRunTimeout);
  ASSERT_TRUE(end.finished) << s.screen();
  EXPECT_EQ(end.signal, SIGINT) << s.screen();

  EXPECT_FALSE(s.alternate_screen());
  constexpr tcflag_t kLocal = ECHO | ICANON | ISIG | IEXTEN;
  EXPECT_EQ(s.current_modes().c_lflag & kLocal, s.initial_modes().c_lflag & kLocal);
  EXPECT_EQ(s.current_modes().c_iflag & ICRNL, s.initial_modes().c_iflag & ICRNL);

  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
  const std::vector<Lines> now = all_notes(dir.str());
  ASSERT_EQ(now.size(), before.notes.size());
  std::size_t done = 0;  // the RINs that hold the text: 1 to done
  while (done < now.size() && now[done] != before.notes[done]) ++done;
  for (std::size_t i = 0; i < now.size(); ++i) {
    Lines with_text = before.notes[i];
    with_text.insert(with_text.end(), added.begin(), added.end());
    const Lines& want = i < done ? with_text : before.notes[i];
    ASSERT_EQ(now[i], want) << "RIN " << i + 1 << "; RINs 1 to " << done << " hold the text";
  }
  EXPECT_GE(done, static_cast<std::size_t>(shown - 1));
  EXPECT_LT(done, now.size()) << "the run was over before Ctrl-C came";
  // Below the last screen, the line that says where to start again.
  const std::string resume =
      "quillet: last RIN whose notes were extended: " + std::to_string(done) +
      "; next RIN to do: " + std::to_string(done + 1) + ".";
  bool resume_shown = false;
  for (int r = 1; r <= 25; ++r) resume_shown = resume_shown || s.row(r) == resume;
  EXPECT_TRUE(resume_shown) << resume << "\n" << s.screen();
  EXPECT_EQ(read_file(dir.file("NAME2.DAT")), before.name);
  EXPECT_EQ(read_file(dir.file("MARR2.DAT")), before.marr);
  const std::string indiv = read_file(dir.file("INDIV2.DAT"));
  expect_only_new_notes_refs(before.indiv, indiv);
  // Nothing stays reserved for the individuals the run did not reach: the
  // header's last block is the last block in use, and the file ends there.
  const std::string notes = read_file(dir.file("NOTES2.DAT"));
  const std::vector<std::uint8_t> note_bytes(notes.begin(), notes.end());
  std::uint16_t highest = 0;
  for (std::size_t at = kIndividualBytes; at + kIndividualBytes <= indiv.size();
       at += kIndividualBytes) {
    const auto lo = static_cast<std::uint8_t>(indiv[at + kNotesRefOffset]);
    const auto hi = static_cast<std::uint8_t>(indiv[at + kNotesRefOffset + 1]);
    const auto ref = static_cast<std::uint16_t>(lo | hi << 8);
    if (ref == 0) continue;
    for (std::uint16_t b : chain_notes(note_bytes, ref).blocks) highest = std::max(highest, b);
  }
  EXPECT_EQ(std::stoul(notes.substr(1, 10)), highest);
  EXPECT_EQ(notes.size(), (highest + 1u) * 256u);

  // Below it, how many received the text, and the command that finishes
  // the run (the test of a stopped group run runs one).
  const std::string lines[] = {
      "Notes extended: " + std::to_string(done) + " individuals received the text",
      "quillet: to finish the run: quillet add . SAMPLE.TXT --all --from " +
          std::to_string(done + 1)};
  for (const std::string& line : lines) {
    bool line_shown = false;
    for (int r = 1; r <= 25; ++r) line_shown = line_shown || s.row(r) == line;
    EXPECT_TRUE(line_shown) << line << "\n" << s.screen();
  }

  // The signal ended the program before the backup's manifest could say
  // how the run left the files; the run's record, made before it wrote,
  // accounts for every change, so undo puts the files back.
  const ProgramRun undo = run_quillet({"undo", dir.str()}, dir.str());
  EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), before.indiv);
  EXPECT_EQ(all_notes(dir.str()), before.notes);
}

// A group run started in a folder where REPEAT.$$$ cannot be made stops
// after its first RIN, names the folder, and after Q neither screen nor
// terminal denies the text added; the command left below the screen gives
// the text to the rest of the list, once.
TEST_F(Run, AGroupRunStoppedByAFailureNamesTheCommandThatFinishesIt) {
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  const Lines added = appended_lines(read_file(dir.file("SAMPLE.TXT")));
  const Before before = snapshot(dir.str());
  TempDir work;
  // A folder under the name: it cannot be removed to make the file, even
  // by root.
  fs::create_directories(work.file("REPEAT.$$$") + "/inside");

  PtySession s({.cwd = work.str()});
  ASSERT_TRUE(s.wait_for_text(23, "Press <C>ontinue"));
  s.type("C");
  ASSERT_TRUE(s.wait_for_text(3, "Data Files :"));
  s.enter(dir.str());
  ASSERT_TRUE(s.wait_for_text(5, "Text File :"));
  s.enter(dir.str());
  s.enter("SAMPLE.TXT");
  ASSERT_TRUE(s.wait_for_row(10, at(17, "Is the above data correct ? [Y/N]")));
  s.type("Y");
  ASSERT_TRUE(s.wait_for_row(11, at(14, "<S>pecific rin, a <G>roup of rins or to <A>ll rins ?")));
  s.type("G");
  ASSERT_TRUE(s.wait_for_row(1, "Enter up to 200 RIN numbers separated by commas."));
  s.enter("2,4,6-8");
  ASSERT_TRUE(s.wait_for_text(20, "<Y>es, <R>e-enter, or <Q>uit"));
  s.type("Y");
  ASSERT_TRUE(s.wait_for_row(
      23, "Could not delete REPEAT.$$$ in " + work.str() + ": Is a directory", kRunTimeout))
      << s.screen();
  s.type("Q");
  ASSERT_TRUE(s.wait_for_row(2, at(34, "* TERMINATED *")));
  const ExitStatus end = s.wait_exit();
  ASSERT_TRUE(end.finished) << s.screen();
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(s.row(5), at(11, "You have just used QUILLET.EXE and have entered text"));
  // The lines below the screen, each one whole again where the terminal
  // wrapped it.
  std::vector<std::string> below(1);
  for (int r = 7; r <= 25; ++r) {
    below.back() += s.row(r);
    if (s.row(r).size() < 80 && !below.back().empty()) below.emplace_back();
  }
  ASSERT_GE(below.size(), 4u) << s.screen();
  EXPECT_EQ(below[0], "Notes extended: 1 individual received the text") << s.screen();
  EXPECT_EQ(
      below[1].rfind("Backup of the files before the run: " + dir.str() + "/quillet-backups/", 0),
      0u)
      << s.screen();
  EXPECT_EQ(below[2], "quillet: last RIN whose notes were extended: 2; next RIN to do: 4.");
  EXPECT_EQ(below[3], "quillet: to finish the run: quillet add " + dir.str() + " " +
                          dir.file("SAMPLE.TXT") + " --rins 4,6-8")
      << s.screen();

  const ProgramRun rest =
      run_quillet({"add", dir.str(), dir.file("SAMPLE.TXT"), "--rins", "4,6-8"}, work.str());
  ASSERT_EQ(rest.status, 0) << rest.err;
  const std::vector<Lines> now = all_notes(dir.str());
  ASSERT_EQ(now.size(), before.notes.size());
  for (std::size_t rin = 1; rin <= now.size(); ++rin) {
    Lines want = before.notes[rin - 1];
    if (rin == 2 || rin == 4 || (rin >= 6 && rin <= 8)) {
      want.insert(want.end(), added.begin(), added.end());
    }
    EXPECT_EQ(now[rin - 1], want) << "RIN " << rin;
  }
  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
}

// A write that fails (here the file size limit of the process, which no
// privilege lifts) says on screen what failed and why, and waits for
// restart or quit; the database stays sound and REPEAT.$$$ is gone.
TEST_F(Run, AWriteFailureIsShownOnScreen) {
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  // Room for the backup's copies of both files, not for the notes the run
  // adds to all 50 individuals. A POSIX shell counts in 512-byte blocks.
  const std::uintmax_t largest =
      std::max(fs::file_size(dir.file("NOTES2.DAT")), fs::file_size(dir.file("INDIV2.DAT")));
  TempDir bin;
  const std::string wrapper = bin.file("limited");
  write_file(wrapper, "#!/bin/sh\ntrap '' XFSZ\nulimit -f " + std::to_string(largest / 512 + 1) +
                          "\nexec " + quillet_program() + "\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  PtySession::Options options = in_dir();
  options.program = wrapper;
  PtySession s(options);
  ASSERT_NO_FATAL_FAILURE(start_all_individuals(s, "SAMPLE.TXT", keys::kEnter));
  ASSERT_TRUE(s.wait_for_row(23, "Could not write NOTES2.DAT: File too large", kRunTimeout));
  ASSERT_TRUE(s.wait_for_row(25, at(25, "<R>estart or <Q>uit ?")));
  s.type("Q");
  ASSERT_TRUE(s.wait_for_row(2, at(34, "* TERMINATED *")));
  EXPECT_EQ(s.wait_exit().code, 0);
  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir.file("REPEAT.$$$")));
}

// While one program works on a database, a second one on the same
// database is told so and writes nothing; the first goes on.
TEST_F(Run, TwoProgramsOnOneDatabase) {
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  PtySession first(in_dir());
  ASSERT_NO_FATAL_FAILURE(start_all_individuals(first, "SAMPLE.TXT", keys::kEnter));
  ASSERT_NO_FATAL_FAILURE(wait_for_completion(first));
  const std::string indiv = read_file(dir.file("INDIV2.DAT"));
  const std::string notes = read_file(dir.file("NOTES2.DAT"));

  PtySession second(in_dir());
  ASSERT_TRUE(second.wait_for_text(23, "Press <C>ontinue"));
  second.type("C");
  ASSERT_TRUE(second.wait_for_text(3, "Data Files :"));
  second.enter("");
  ASSERT_TRUE(second.wait_for_text(5, "Text File :"));
  second.enter("");
  second.enter("SAMPLE.TXT");
  ASSERT_TRUE(second.wait_for_row(10, at(17, "Is the above data correct ? [Y/N]")));
  second.type("Y");
  ASSERT_TRUE(second.wait_for_text(10, "is in use by another program;"));
  ASSERT_TRUE(second.wait_for_text("<R>estart or <Q>uit ?"));
  second.type("Q");
  ASSERT_TRUE(second.wait_for_row(2, at(34, "* TERMINATED *")));
  EXPECT_EQ(second.wait_exit().code, 0);
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), indiv);
  EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), notes);

  // The first still holds the database: it runs again, then ends, and
  // the lock goes with it.
  first.type("Y");
  ASSERT_TRUE(first.wait_for_text(7, "Select choice by number"));
  first.type("1");
  // Choice 1 carries no text name onto the next run's screens.
  ASSERT_TRUE(first.wait_for_text(11, "<A>ll rins ?"));
  first.type("A");
  ASSERT_TRUE(first.wait_for_row(9, at(18, "<Y>es, <R>e-enter selection, or <Q>uit")));
  first.type("Y");
  ASSERT_NO_FATAL_FAILURE(wait_for_completion(first));
  first.type("N");
  EXPECT_EQ(first.wait_exit().code, 0);
  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillet::testing
