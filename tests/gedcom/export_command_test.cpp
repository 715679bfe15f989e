// quillet export: damaged parts left out and said, the GEDCOM file put in
// place only whole, never through a planted link nor under a PAF file's
// name, and never from a database that changed while it was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cli/command_run.h"
#include "console/cp437.h"
#include "gedcom/note_text_files.h"
#include "paf/note_block.h"
#include "support/faulty_file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// John becomes RIN 1 and Mary RIN 2, in the order they are added, and the marriage makes them
// husband and wife of family F1. Tests that expect records or RINs in the output rely on this
// order.
void two_with_notes(const std::string& dir) {
  PafFixture db;
  db.individual("SMITH", "John").male().notes({"John's note"});
  db.individual("JONES", "Mary").female().notes({"Mary's note"});
  db.marriage(1, 2);
  db.write(dir);
}

// The names in `dir` other than the database's own files.
std::vector<std::string> others_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (!n.ends_with(".DAT")) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportCommand, DamagedNotesAreLeftOutAndSaidAndTheRestIsExported) {
  TempDir dir;
  PafFixture db;
  db.individual("SMITH", "John").notes_ref(1);  // a chain that loops on itself
  // The first argument is the number of the next block, so block 1 names itself. The text's length
  // is passed because it starts with a zero byte, which would end a plain C string at once.
  db.raw_block(1, linked(1, std::string("\0Looping", 8)));
  db.individual("JONES", "Mary").notes({"Mary's note"});
  db.write(dir.str());
  const CommandResult r =
      run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged"), "--text-dir", dir.file("t")});
  // Status 1 stands for an export that was made with something left out. Status 0 means nothing
  // had to be left out, and 2 that the command failed.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(holds(r.err, "quillet export: RIN 1: the notes are damaged and were left out"))
      << r.err;
  const std::string ged = read_file(dir.file("out.ged"));
  EXPECT_FALSE(holds(ged, "Looping"));
  // The individual stays with name, sex and RIN; the damage costs only the notes.
  EXPECT_TRUE(holds(ged, "0 @I1@ INDI\n1 NAME John /SMITH/\n1 SEX M\n1 RIN 1\n")) << ged;
  EXPECT_TRUE(holds(ged, "1 NOTE Mary's note\n"));
  // The test does not make the folder "t", so the export has to. John gets no text file at all,
  // not an empty one.
  EXPECT_EQ(others_in(dir.file("t")), std::vector<std::string>{"2-JONES-Mary.txt"});
  EXPECT_EQ(read_file(dir.file("t/2-JONES-Mary.txt")), "Mary's note\n");
}

// The lines that say what was left out.
std::vector<std::string> left_out_lines(const std::string& err) {
  // Picks the lines by their prefix alone, so a line about the header is returned along with those
  // about RINs.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < err.size()) {
    // A last line without a newline gives npos, which is cut down to the end of the text; `at`
    // then passes the end and the loop stops.
    const std::size_t end = std::min(err.find('\n', at), err.size());
    const std::string line = err.substr(at, end - at);
    if (line.starts_with("quillet export: ")) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// A GEDCOM file is written as the chains are read and surveyed; standard
// output after the survey. Both must leave out the same notes, the ones
// the survey refuses: here a chain that reaches notes written already (so
// that the file is written again), one that reaches notes left out
// already (so that it is not), and each other damage of one chain.
TEST(ExportCommand, AGedcomFileLeavesOutWhatTheSurveyRefusesAsStandardOutputDoes) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas given for it must not capture anything.
    void (*build)(PafFixture&);
    bool header_said;           // the header's damage is said
    std::vector<int> left_out;  // RINs
  };
  // Static, so that a later case can call it from its own lambda without a capture; with one, that
  // lambda would no longer convert to the function pointer in Case.
  static const auto shared_later = [](PafFixture& db) {
    db.individual("SMITH", "John").notes_ref(1);
    db.individual("JONES", "Mary").notes({"Mary's note"});
    db.individual("BROWN", "Ann").notes_ref(9);
    db.raw_block(1, linked(0, std::string("\0First\0", 7)));
    // Ann's block 9 links to block 1, which is John's. His notes look sound until Ann's are read,
    // by which time they have been written, so RINs 1 and 3 both have to go while Mary's notes
    // stay.
    db.raw_block(9, linked(1, std::string("\0Into the first\0", 16)));
  };
  const std::vector<Case> cases = {
      {"a later chain links into an earlier one", shared_later, false, {1, 3}},
      {"a later notes pointer names a block in an earlier chain",
       [](PafFixture& db) {
         db.individual("SMITH", "John").notes_ref(1);
         db.individual("JONES", "Mary").notes_ref(2);
         // A text of two blocks, the second a notes pointer as well.
         db.raw_block(1, linked(2, std::string(1, '\0') + std::string(252, 'a')));
         // John's chain, 1 then 2, is sound by itself. Mary's pointer to block 2 enters it in the
         // middle, and since the block cannot belong to both, both lose their notes.
         db.raw_block(2, linked(0, "bbb"));
       },
       false,
       {1, 2}},
      {"a later chain links into one left out already",
       [](PafFixture& db) {
         db.individual("SMITH", "John").notes_ref(1);
         db.individual("JONES", "Mary").notes_ref(2);
         // Block 1 loops on itself, so John's notes are refused before Mary's chain reaches them
         // through block 2.
         db.raw_block(1, linked(1, std::string("\0Loop", 5)));
         db.raw_block(2, linked(1, std::string("\0Into the loop", 14)));
       },
       false,
       {1, 2}},
      {"a shared block above what the header says",
       [](PafFixture& db) {
         shared_later(db);
         // Set after the blocks are in place, this makes the header claim fewer than there are:
         // block 9 lies above 2. The header is then reported, yet the chains are still followed
         // and the same two RINs are refused as without it.
         db.last_block(2);
       },
       true,
       {1, 3}},
      {"a pointer and a link past the end, a chain on after its text",
       [](PafFixture& db) {
         // Three kinds of damage side by side: a pointer past the end, a link past the end, and a
         // block whose text has ended but which still links to block 3. Tom, RIN 4, has sound
         // notes and must not be named.
         db.individual("SMITH", "John").notes_ref(60000);
         db.individual("JONES", "Mary").notes_ref(1);
         db.individual("BROWN", "Ann").notes_ref(2);
         db.individual("GREEN", "Tom").notes({"Tom's note"});
         db.raw_block(1, linked(50000, std::string("\0Far", 4)));
         db.raw_block(2, linked(3, std::string("\0Ends", 5)));
         db.raw_block(3, linked(0, std::string("\0After", 6)));
       },
       false,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db;
    c.build(db);
    db.write(dir.str());
    const CommandResult file = run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged")});
    const CommandResult out = run_cli({"export", dir.str(), "--gedcom", "-"});
    EXPECT_EQ(file.status, 1) << c.name << file.err;
    // Whole lists are compared, so the order counts, the header's line first and then the RINs
    // rising, and so does the number: a file that is written a second time must not report its
    // damage twice.
    std::vector<std::string> expected;
    if (c.header_said) {
      expected.push_back("quillet export: the header of NOTES2.DAT in " + dir.str() +
                         " is damaged (quillet check tells how); the notes were read all the same");
    }
    for (const int rin : c.left_out) {
      expected.push_back("quillet export: RIN " + std::to_string(rin) +
                         ": the notes are damaged and were left out (quillet check lists the "
                         "damage; quillet notes shows what can be read)");
    }
    EXPECT_EQ(left_out_lines(file.err), expected) << c.name;
    EXPECT_EQ(left_out_lines(out.err), expected) << c.name;
    EXPECT_EQ(read_file(dir.file("out.ged")), out.out) << c.name;
    // Writing the file again must not leave a first attempt or a temporary file beside it.
    EXPECT_EQ(others_in(dir.str()), std::vector<std::string>{"out.ged"}) << c.name;
  }
}

TEST(ExportCommand, EveryByteOfANoteIsWrittenInUtf8WhereverInTheLineItStands) {
  // Each byte from 1 to 255 in a line of letters, at a place that moves
  // from line to line, so that it falls in every place of the eight bytes
  // tested at once and in the bytes after them.
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  for (int b = 1; b < 256; ++b) {
    // Runs from 1 to 19, so the byte never replaces the first letter of its line: byte 18 goes to
    // place 19, byte 19 to place 1.
    const std::size_t at = 1 + static_cast<std::size_t>(b) % 19;
    std::string line(20, 'a');
    line[at] = static_cast<char>(b);
    lines.push_back(line);
    // GEDCOM gives "@" a meaning of its own, so one in a text is doubled. Byte 64 is "@" and
    // stands at 1 + 64 % 19 = 8, so that line reads eight letters, "@@", then eleven letters.
    // Other bytes are turned from code page 437 into UTF-8, where those above 127 take more than
    // one byte.
    const std::string utf8 = b == '@' ? "@@" : console::cp437_to_utf8(line.substr(at, 1));
    expected.push_back(line.substr(0, at) + utf8 + line.substr(at + 1));
  }
  TempDir dir;
  PafFixture db;
  db.individual("SMITH", "John").notes(lines);
  db.write(dir.str());
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // All the lines belong to one note, so only the first has the NOTE tag and the others follow
    // as CONT one level down. Line i holds byte i + 1, which the message names on a failure.
    const std::string tag = i == 0 ? "\n1 NOTE " : "\n2 CONT ";
    EXPECT_TRUE(holds(r.out, tag + expected[i] + "\n")) << "byte " << i + 1;
  }
}

TEST(ExportCommand, EachIndividualHasItsOwnNameAmongThousandsOfNamesUsedTwice) {
  // More name entries than the export keeps at once, each named by two
  // individuals far apart, in orders that differ.
  constexpr int kWords = 5000;
  const auto word = [](int i) {
    std::string w = std::to_string(i);
    // Pads to four digits, so 7 becomes "S0007". This holds only while numbers stay below 10000: a
    // fifth digit would make the unsigned subtraction wrap round.
    return "S" + std::string(4 - w.size(), '0') + w;
  };
  TempDir dir;
  PafFixture db;
  for (int i = 0; i < kWords; ++i) db.individual(word(i));
  // The first loop gives word i to RIN i + 1. This one runs backwards and gives it again to RIN
  // 10000 - i, so word 0 belongs to RINs 1 and 10000 and word 4999 to 5000 and 5001. As 7 and 5000
  // share no factor, each word also serves exactly once as a given name, in a third order.
  for (int i = kWords - 1; i >= 0; --i) db.individual(word(i), word((i * 7) % kWords));
  db.write(dir.str());
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (int i = 0; i < kWords; ++i) {
    const std::string first = "0 @I" + std::to_string(i + 1) + "@ INDI\n1 NAME /" + word(i) + "/\n";
    const std::string second = "0 @I" + std::to_string(2 * kWords - i) + "@ INDI\n1 NAME " +
                               word((i * 7) % kWords) + " /" + word(i) + "/\n";
    // ASSERT rather than EXPECT, so that a fault common to all names stops at the first and does
    // not report thousands.
    ASSERT_TRUE(holds(r.out, first)) << first;
    ASSERT_TRUE(holds(r.out, second)) << second;
  }
}

TEST(ExportCommand, ReferencesToWhatIsNotThereAreLeftOutAndSaid) {
  TempDir dir;
  two_with_notes(dir.str());
  // RIN 1's parents' marriage 9, past the end of MARR2.DAT.
  std::string indiv = read_file(dir.file("INDIV2.DAT"));
  // Records in INDIV2.DAT are 92 bytes long and RIN 1 is the second, after a record 0. Its
  // parents' marriage is at offset 78, so byte 170 is changed. The fixture has a single marriage,
  // so number 9 points at nothing.
  indiv[92 + 78] = 9;
  write_file(dir.file("INDIV2.DAT"), indiv);
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", "-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(holds(r.err, "RIN 1: its parents' marriage 9 is not in MARR2.DAT; left out"))
      << r.err;
  EXPECT_FALSE(holds(r.out, "FAMC"));
  // The bad reference costs only the link from child to parents. RIN 1 is still the husband in his
  // own family, whose record is otherwise whole.
  EXPECT_TRUE(holds(r.out, "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n")) << r.out;
}

TEST(ExportCommand, AFolderThatIsNotThereIsNamedWithTheFileAsGiven) {
  TempDir dir;
  two_with_notes(dir.str());
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file("no/out.ged")});
  EXPECT_EQ(r.status, 2);
  // The message must give the path the user typed, not the name of a temporary file that was to
  // stand beside it.
  EXPECT_TRUE(holds(r.err, "could not open " + dir.file("no/out.ged") + ": No such file")) << r.err;
}

TEST(ExportCommand, RefusesToWriteUnderTheNameOfAPafFile) {
  TempDir dir;
  two_with_notes(dir.str());
  // The names are refused whatever their case. On a file system that tells cases apart, the last
  // two would be new files, and the listing below would show them.
  for (const char* name : {"NOTES2.DAT", "indiv2.dat", "Marr2.Dat"}) {
    const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file(name)});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_TRUE(holds(r.err, "bears the name of a PAF data file")) << r.err;
  }
  EXPECT_TRUE(others_in(dir.str()).empty());
}

TEST(ExportCommand, AFailureLeavesTheFileAsItWasAndNoTemporaryFile) {
  struct Failure {
    os::FileOp op;
    int nth;
  };
  // The temporary file's write, sync and close, and its rename.
  for (const Failure f : {Failure{os::FileOp::write, 1}, Failure{os::FileOp::sync, 1},
                          Failure{os::FileOp::close, 1}, Failure{os::FileOp::rename, 1}}) {
    TempDir dir;
    two_with_notes(dir.str());
    write_file(dir.file("out.ged"), "old");
    const auto real = os::make_posix_file_system();
    FaultyFileSystem faulty(*real);
    // Every step fails with the same error, so one message can be expected for all four. The old
    // text survives each of them because nothing touches out.ged before the rename.
    faulty.fail(f.op, f.nth, ENOSPC);
    const CommandResult r = run_cli(faulty, {"export", dir.str(), "--gedcom", dir.file("out.ged")});
    const std::string op(os::op_name(f.op));
    EXPECT_EQ(r.status, 2) << op;
    EXPECT_TRUE(holds(r.err, "No space left on device; no GEDCOM file was written")) << r.err;
    EXPECT_EQ(read_file(dir.file("out.ged")), "old") << op;
    EXPECT_EQ(others_in(dir.str()), std::vector<std::string>{"out.ged"}) << op;
  }
}

TEST(ExportCommand, AFolderSyncThatFailsSaysTheFileMayNotLast) {
  TempDir dir;
  two_with_notes(dir.str());
  const auto real = os::make_posix_file_system();
  FaultyFileSystem faulty(*real);
  // The first sync is the temporary file's; the second is the folder's, after the rename. The new
  // file is in place by then, so the message cannot say that none was written, though the status
  // is still 2.
  faulty.fail(os::FileOp::sync, 2, EIO);
  const CommandResult r = run_cli(faulty, {"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(
      r.err, dir.file("out.ged") + " was written whole, but a power loss could still take it back"))
      << r.err;
}

TEST(ExportCommand, ALinkPlantedAtTheFilesNameIsReplacedNeverFollowed) {
  TempDir dir;
  two_with_notes(dir.str());
  write_file(dir.file("victim"), "precious");
  // Opening out.ged for writing would follow the link and overwrite "victim". A rename onto it
  // replaces the link itself, so an ordinary file stands there afterwards.
  fs::create_symlink(dir.file("victim"), dir.file("out.ged"));
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("victim")), "precious");
  EXPECT_FALSE(fs::is_symlink(dir.file("out.ged")));
  EXPECT_TRUE(read_file(dir.file("out.ged")).starts_with("0 HEAD\n"));
}

// Another program's write to NOTES2.DAT as soon as the export writes.
class WriterMeanwhile : public os::ForwardingFileSystem {
 public:
  // Keeps a reference of its own to the real file system, so that the other program's write goes
  // there directly and does not come back through this class. That file system must outlive the
  // object.
  WriterMeanwhile(os::FileSystem& real, std::string notes)
      : ForwardingFileSystem(real), real_(real), notes_(std::move(notes)) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    // The export creates its output with this mode, which makes the open a sign that writing has
    // begun. The change is made before the call is passed on, so it is there before the export can
    // finish.
    if (mode == os::OpenMode::create_new) {
      auto other = real_.open(notes_, os::OpenMode::read_write);
      const std::uint8_t zeros[256] = {};
      // Adds 256 zero bytes at the end, so the file grows while the blocks already read keep their
      // contents. The export must notice the change even though no note differs.
      other->write_at(other->length(), zeros);
      other->close();
    }
    return ForwardingFileSystem::open(path, mode);
  }

 private:
  os::FileSystem& real_;
  std::string notes_;
};

TEST(ExportCommand, ADatabaseChangedWhileItIsReadExportsNothing) {
  TempDir dir;
  two_with_notes(dir.str());
  const auto real = os::make_posix_file_system();
  WriterMeanwhile meanwhile(*real, dir.file("NOTES2.DAT"));
  const CommandResult r =
      run_cli(meanwhile, {"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(r.err, "another program changed the database in " + dir.str() +
                               " while it was read; nothing was exported: " + dir.file("out.ged") +
                               " was left as it was"))
      << r.err;
  // There was no out.ged before, so leaving it as it was means that it still does not exist; the
  // temporary file must be gone too.
  EXPECT_TRUE(others_in(dir.str()).empty());
}

TEST(ExportCommand, ADatabaseAnotherProgramWritesIsNotRead) {
  TempDir dir;
  two_with_notes(dir.str());
  const auto real = os::make_posix_file_system();
  const auto writer = real->open(dir.file("NOTES2.DAT"), os::OpenMode::read_write);
  // Asserted, because without the lock the export would simply succeed and the test would say
  // nothing. `writer` holds it until the test ends. Both openings are in one process, so the test
  // needs a lock that counts between openings and not only between processes.
  ASSERT_TRUE(writer->try_lock());
  const CommandResult r = run_cli({"export", dir.str(), "--gedcom", dir.file("out.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(holds(r.err, "is being written by another program; nothing was read")) << r.err;
  EXPECT_TRUE(others_in(dir.str()).empty());
}

TEST(ExportCommand, TextFileNamesAreSafe) {
  EXPECT_EQ(gedcom::note_file_name(12, "Smith", "John"), "12-SMITH-John.txt");
  // Slash, backslash and control byte each become "_", so a name cannot lead into another folder.
  // The dots may stay, because the number in front and ".txt" behind keep ".." from standing
  // alone. Only the surname is put in capitals.
  EXPECT_EQ(gedcom::note_file_name(3, "O/Br\\ien", "..\x01x"), "3-O_BR_IEN-.._x.txt");
  // An empty surname keeps its place, which gives two hyphens in a row, and the UTF-8 bytes of a
  // letter beyond ASCII pass unchanged.
  EXPECT_EQ(gedcom::note_file_name(7, "", "M\xC3\xA4rta"), "7--M\xC3\xA4rta.txt");
}

}  // namespace
}  // namespace quillet::testing
