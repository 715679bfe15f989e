// quillet notes: headings, note lines as PAF shows them, damaged chains,
// RINs outside the database and wrong command lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/command_run.h"
#include "paf/note_block.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// A block whose 254 text bytes are one plain stored line of 252 `ch`
// (marker 0x00, characters, terminator): no end marker anywhere, so the
// text goes on with the block `next` links to.
paf::NoteBlock full_block(std::uint16_t next, char ch) {
  paf::NoteBlock b;
  // The link takes the first two bytes of the half, so the text starts at index 2 with its marker.
  paf::put_next_block(b.first_half, next);
  b.first_half[2] = 0x00;
  // 125 characters fit here (indexes 3 to 127) and 127 in the second half (0 to 126), which makes
  // the 252 that line_of expects. Change either loop and line_of must follow.
  for (std::size_t i = 3; i < 128; ++i) b.first_half[i] = static_cast<std::uint8_t>(ch);
  for (std::size_t i = 0; i < 127; ++i) b.second_half[i] = static_cast<std::uint8_t>(ch);
  b.second_half[127] = 0x00;
  return b;
}

// A block holding the line "end" and its end marker, linked on to `next`.
paf::NoteBlock ended_block(std::uint16_t next) {
  paf::NoteBlock b;
  paf::put_next_block(b.first_half, next);
  // Marker, three characters and terminator. The bytes after these five stay as a default
  // NoteBlock holds them, and the text's end is read from there, not from this array.
  const std::uint8_t text[] = {0x00, 'e', 'n', 'd', 0x00};
  std::copy(std::begin(text), std::end(text), b.first_half.begin() + 2);
  return b;
}

// A full block's line as the command prints it: indented by two spaces, with the same 252
// characters that full_block stores.
std::string line_of(char ch) { return "  " + std::string(252, ch) + "\n"; }

// The individuals are RINs 1 to 4 in the order they are added, and the expected output below
// relies on that order. RIN 2 has no notes on purpose: a listing without RINs leaves it out, while
// asking for it by number still prints its heading.
void sound_database(const std::string& dir) {
  PafFixture db;
  db.individual("Smith", "John", "Henry").notes({"Farmer at Ashford.", "", "Buried there."});
  db.individual("JONES", "Mary");
  // The escape ends before the r because r is no hex digit; a following letter from a to f would
  // be swallowed into it.
  db.individual("Bauer", "J\x81rgen").notes({"Baker."});   // 0x81 is u-umlaut
  db.individual("Lavoie", "Andr\x82").notes({"Notary."});  // a last letter above 127
  db.write(dir);
}

// One kind of damage for each of RINs 1 to 4, and a shared block for RINs 5 and 6. The block
// numbers are fixed by hand because the expected messages quote them.
void damaged_database(const std::string& dir) {
  PafFixture db;
  db.individual("LOOP").notes_ref(10);
  // Block 10 links to 11 and 11 back to 10. Neither block ends its text, so a reader that did not
  // remember the blocks it had passed would go round for ever.
  db.raw_block(10, full_block(11, 'a'));
  db.raw_block(11, full_block(10, 'b'));
  // Here the individual's own pointer is bad, so no line can be shown; for LINK below the first
  // block is good, and its line is printed before the break is reported.
  db.individual("POINTER").notes_ref(900);
  db.individual("LINK").notes_ref(12);
  db.raw_block(12, full_block(950, 'c'));
  db.individual("AFTER").notes_ref(13);
  // The text ends in block 13, yet its link leads on to 14. The d characters of block 14 must not
  // appear in the output.
  db.raw_block(13, ended_block(14));
  db.raw_block(14, full_block(0, 'd'));
  // Two chains that meet: RIN 6's second block is RIN 5's whole chain.
  db.individual("FIRST").notes_ref(15);
  db.raw_block(15, ended_block(0));
  db.individual("SECOND").notes_ref(16);
  db.raw_block(16, full_block(15, 'e'));
  db.write(dir);
}

TEST(NotesCommand, PrintsHeadingsAndLines) {
  TempDir sound;
  sound_database(sound.str());
  TempDir damaged;
  damaged_database(damaged.str());
  // An empty note line is printed without the two-space indent, hence the bare newline between the
  // two lines.
  const std::string smith = "RIN 1  SMITH, John Henry\n  Farmer at Ashford.\n\n  Buried there.\n";
  const std::string jones = "RIN 2  JONES, Mary\n";
  // The stored byte 0x81 comes out as the two UTF-8 bytes C3 BC, and 0x82 in the next name as C3
  // A9.
  const std::string bauer = "RIN 3  BAUER, J\xC3\xBCrgen\n  Baker.\n";
  const std::string lavoie = "RIN 4  LAVOIE, Andr\xC3\xA9\n  Notary.\n";

  struct Case {
    const char* what;
    const TempDir& dir;
    std::vector<std::string> rins;
    int status;
    std::string out;
    std::string err;  // a piece of standard error; empty: nothing there
  } cases[] = {
      {"every individual with notes", sound, {}, 0, smith + bauer + lavoie, ""},
      {"RINs in the order given, one without notes", sound, {"2", "1"}, 0, jones + smith, ""},
      {"a range", sound, {"2-3"}, 0, jones + bauer, ""},
      {"a range reaching past the database", sound, {"3-6"}, 1, bauer + lavoie, "RIN 5 is not in"},
      {"a loop",
       damaged,
       {"1"},
       1,
       "RIN 1  LOOP,\n" + line_of('a') + line_of('b') +
           "  *** The notes break here: block 11 links back to block 10, which the chain has "
           "already passed.\n",
       "the notes of RIN 1 are damaged"},
      {"a notes pointer past the end",
       damaged,
       {"2"},
       1,
       "RIN 2  POINTER,\n  *** The notes break here: the notes pointer leads to block 900, past "
       "the end of NOTES2.DAT.\n",
       "the notes of RIN 2 are damaged"},
      {"a link past the end",
       damaged,
       {"3"},
       1,
       "RIN 3  LINK,\n" + line_of('c') +
           "  *** The notes break here: block 12 links to block 950, past the end of "
           "NOTES2.DAT.\n",
       "RIN 3"},
      {"a chain that goes on after its text",
       damaged,
       {"4"},
       1,
       "RIN 4  AFTER,\n  end\n  *** The notes break here: the chain goes on from block 13 to "
       "block 14 after its text ended.\n",
       "RIN 4"},
      {"a chain that reaches another individual's block, and that other individual",
       damaged,
       {"5", "6"},
       1,
       "RIN 5  FIRST,\n  end\n  *** These notes are damaged: block 15 is also in the notes of "
       "RIN 6.\nRIN 6  SECOND,\n" +
           line_of('e') +
           "  end\n  *** These notes are damaged: block 15 is also in the notes of RIN 5.\n",
       "the notes of RIN 6 are damaged: block 15 is also in the notes of RIN 5"},
  };
  // With no RINs the command line ends at the directory, which asks for every individual with
  // notes.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"notes", c.dir.str()};
    args.insert(args.end(), c.rins.begin(), c.rins.end());
    const CommandResult r = run_cli(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    // An empty piece would be found in any string, so a case that expects silence needs this exact
    // comparison.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    }
  }
}

// A notes file damaged as a whole (its header says fewer blocks than are
// in use): the notes are shown, and the damage is said.
TEST(NotesCommand, SaysThatTheNotesFileIsDamagedWhileItShowsTheNotes) {
  TempDir dir;
  sound_database(dir.str());
  std::string notes = read_file(dir.file("NOTES2.DAT"));
  // The new count is padded to the ten characters it replaces, so the file keeps its length and
  // every block its place.
  notes.replace(1, 10, "1         ");
  write_file(dir.file("NOTES2.DAT"), notes);
  for (const char* form : {"--tsv", "--json"}) {
    const CommandResult r = run_cli({"notes", dir.str(), "1", form});
    EXPECT_EQ(r.status, 1) << form;
    EXPECT_NE(r.out.find("Farmer at Ashford."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("NOTES2.DAT is damaged: blocks up to"), std::string::npos) << r.err;
    // That wording suits a run that adds notes; a command that only shows them must not use it.
    EXPECT_EQ(r.err.find("nothing was added"), std::string::npos) << r.err;
  }
  // A search meeting the same damage still prints its match, but ends with status 2 where notes
  // ends with 1.
  const CommandResult s = run_cli({"search", dir.str(), "ashford"});
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.out.find("Farmer at Ashford."), std::string::npos) << s.out;
  EXPECT_NE(s.err.find("NOTES2.DAT is damaged: blocks up to"), std::string::npos) << s.err;
}

TEST(NotesCommand, RefusesWrongCommandLinesAndUnreadableDatabases) {
  TempDir sound;
  sound_database(sound.str());
  TempDir empty;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"notes"}, "a database directory is needed"},
      {{"notes", sound.str(), "x"}, "\"x\" is neither a RIN nor a range"},
      {{"notes", sound.str(), "0"}, "\"0\" is neither"},
      {{"notes", sound.str(), "3-2"}, "\"3-2\" is neither"},
      {{"notes", sound.str(), "2.5"}, "\"2.5\" is neither"},
      {{"notes", empty.str()}, "holds no INDIV2.DAT"},
      {{"notes", sound.str(), "-x"}, "unknown option -x; see quillet notes --help"},
      {{"notes", "--"}, "a database directory is needed"},
      {{"notes", sound.str() + "/INDIV2.DAT"}, "/INDIV2.DAT is a file, not a folder"},
  };
  // Status 2 with nothing on standard output sets these refusals apart from damaged notes, which
  // are printed and end with status 1.
  for (const Case& c : cases) {
    const CommandResult r = run_cli(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// --all is every individual with notes in RIN order; --tsv and --json
// give one line per note line, naming whose it is, names and lines UTF-8.
TEST(NotesCommand, ListsEveryNoteLineWithItsIndividual) {
  TempDir dir;
  sound_database(dir.str());
  // This shows only that the two forms agree; the TSV check below pins what --all lists.
  EXPECT_EQ(run_cli({"notes", dir.str(), "--all"}).out, run_cli({"notes", dir.str()}).out);
  const CommandResult tsv = run_cli({"notes", "--all", "--tsv", dir.str()});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  // The columns are RIN, name, line number from 1 and text. The empty second line of RIN 1 keeps
  // its row, so the line after it is number 3.
  EXPECT_EQ(tsv.out,
            "1\tSMITH, John Henry\t1\tFarmer at Ashford.\n"
            "1\tSMITH, John Henry\t2\t\n"
            "1\tSMITH, John Henry\t3\tBuried there.\n"
            "3\tBAUER, J\u00fcrgen\t1\tBaker.\n"
            "4\tLAVOIE, Andr\u00e9\t1\tNotary.\n");
  const CommandResult json = run_cli({"notes", dir.str(), "3-4", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  std::istringstream lines(json.out);
  std::vector<nlohmann::json> objects;
  // A line that is not valid JSON makes parse throw, which fails the test.
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  // Fatal on a wrong count, because the next check reads objects[1].
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1],
            nlohmann::json(
                {{"rin", 4}, {"name", "LAVOIE, Andr\u00e9"}, {"line", 1}, {"text", "Notary."}}));
  // Two contradictions: --all together with a RIN, and two output formats at once.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"notes", dir.str(), "--all", "2"},
        std::vector<std::string>{"notes", dir.str(), "--tsv", "--json"}}) {
    EXPECT_EQ(run_cli(wrong).status, 2) << wrong.back();
  }
}

TEST(NotesCommand, HelpGoesToStandardOutput) {
  const CommandResult r = run_cli({"notes", "--help"});
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match only at the very start, so the usage line must
  // come first.
  EXPECT_EQ(r.out.rfind("Usage: quillet notes DIR", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quillet::testing
