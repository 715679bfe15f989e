// quillet check: one line per finding with its RIN and block, the stray
// bytes and unreached blocks counted as no error, the summary, and the exit
// statuses; a database that an interrupted run left is sound.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "cli/command_run.h"
#include "os/file_error.h"
#include "paf/note_block.h"
#include "support/faulty_file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// The fill goes in first and the link over it: in the other order the fill would wipe the link
// out. A next of 0 names no further block, so linked(0, 'q') ends its own chain, while linked(3,
// 'a') leads on to block 3.
paf::NoteBlock linked(std::uint16_t next, char fill) {
  paf::NoteBlock b;
  b.first_half.fill(static_cast<std::uint8_t>(fill));
  b.second_half.fill(static_cast<std::uint8_t>(fill));
  paf::put_next_block(b.first_half, next);
  return b;
}

// Every row is compared with the whole of what check prints, so the order is fixed here too:
// findings on the file, then those of each RIN, the remarks that are no error, the summary. Free
// blocks are counted from the header's last_block, not from the blocks in use: a last_block of 3
// leaves 65535 - 3 = 65532.
TEST(CheckCommand, PrintsEveryFindingAndASummary) {
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> build;
    std::function<void(const std::string&)> after;  // changes to the written files
    int status;
    std::string out;
  } cases[] = {
      {"a sound database",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});
         db.individual("B");
       },
       nullptr, 0,
       "Individuals: 2; with notes: 1; blocks in use: 1; free blocks: 65534\n"
       "The database is sound.\n"},
      {"a header that understates",
       [](PafFixture& db) {
         // Three blocks are in use while the header says 1: one finding for the file, then one
         // each for blocks 2 and 3, which lie above it, makes 3. The free blocks still follow the
         // header, 65535 - 1 = 65534.
         db.individual("A").notes({"x"});
         db.individual("B").notes({"y"});
         db.individual("C").notes({"z"});
         db.last_block(1);
       },
       nullptr, 1,
       "NOTES2.DAT: blocks up to 3 are in use but the header's last_block says 1\n"
       "RIN 2: block 2 lies above the header's last_block 1\n"
       "RIN 3: block 3 lies above the header's last_block 1\n"
       "Individuals: 3; with notes: 3; blocks in use: 3; free blocks: 65534\n"
       "3 problems found.\n"},
      {"a header that is no number",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});
         // Without a readable last_block there is no limit to hold block 1 against, so RIN 1 gets
         // no finding of its own, and the free blocks are given as 0.
         db.last_block_text("abc!!     ");
       },
       nullptr, 1,
       "NOTES2.DAT: the header's last_block is not a whole number\n"
       "Individuals: 1; with notes: 1; blocks in use: 1; free blocks: 0\n"
       "1 problem found.\n"},
      {"an empty NOTES2.DAT with a pointer set",
       [](PafFixture& db) { db.individual("A").notes({"x"}); },
       [](const std::string& dir) { write_file(dir + "/NOTES2.DAT", ""); }, 1,
       "NOTES2.DAT: the file holds no header, but 1 individuals have notes pointers\n"
       "RIN 1: the notes pointer leads to block 1, past the end of NOTES2.DAT\n"
       "Individuals: 1; with notes: 1; blocks in use: 0; free blocks: 0\n"
       "2 problems found.\n"},
      {"chains that share, loop and lead past the end",
       [](PafFixture& db) {
         db.individual("A").notes({"x"});  // block 1
         db.individual("B").notes_ref(1);
         db.individual("C").notes_ref(2);
         // Blocks 2 and 3 link to each other. The chain of RIN 3 goes 2, 3 and back to 2, where
         // the check has to stop or it would never finish; both blocks still count as in use.
         db.raw_block(2, linked(3, 'a'));
         db.raw_block(3, linked(2, 'b'));
         db.individual("D").notes_ref(4);
         db.raw_block(4, linked(900, 'c'));
         db.individual("E").notes_ref(800);
         // The figures come from this too: blocks 1 to 4 are reached, so 1000 - 4 = 996 are
         // reserved but unreached, and 65535 - 1000 = 64535 are free.
         db.last_block(1000);  // no link names a block above it
       },
       nullptr, 1,
       "RIN 1: block 1 is in the chain of RIN 2 too\n"
       "RIN 2: block 1 is in the chain of RIN 1 too\n"
       "RIN 3: the chain loops back to block 2\n"
       "RIN 4: the chain links to block 900, past the end of NOTES2.DAT\n"
       "RIN 5: the notes pointer leads to block 800, past the end of NOTES2.DAT\n"
       "996 blocks reserved but reached by no chain (an interrupted run, or an undo of a run's "
       "lines, leaves such; no error)\n"
       "Individuals: 5; with notes: 5; blocks in use: 4; free blocks: 64535\n"
       "5 problems found.\n"},
      {"stray bytes and blocks nobody reaches",
       [](PafFixture& db) {
         db.individual("A").notes_ref(1);
         paf::NoteBlock stray;
         // The length 10 is given because the text holds zero bytes: without it the string would
         // end at the first one and be empty. JUNK follows the zero bytes that end the X, which
         // makes it stray.
         const std::string bytes = std::string("\0\0X\0\0\0JUNK", 10);
         std::copy(bytes.begin(), bytes.end(), stray.first_half.begin());
         db.raw_block(1, stray);
         db.raw_block(2, linked(0, 'q'));
         db.raw_block(3, linked(0, 'q'));
       },
       nullptr, 0,
       "Stray bytes behind the end marker in 1 records (the note file check clears them "
       "before a run; no error)\n"
       "2 blocks reserved but reached by no chain (an interrupted run, or an undo of a run's "
       "lines, leaves such; no error)\n"
       "Individuals: 1; with notes: 1; blocks in use: 1; free blocks: 65532\n"
       "The database is sound.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db;
    c.build(db);
    db.write(dir.str());
    // This comes after write, as it changes files that must be there already. The test for null is
    // needed: calling an empty std::function throws.
    if (c.after) c.after(dir.str());
    const CommandResult r = run_cli({"check", dir.str()});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

// Lengths that are no whole number of records, and files too short or too
// long to be what they should, are findings with their figures.
TEST(CheckCommand, SizesAreFindings) {
  namespace fs = std::filesystem;
  // Gives back a function that runs later, once the files are written. It holds its own copies of
  // the name's pointer and the length, as the parameters are gone by then; the names passed are
  // literals, which last. resize_file cuts a file or lengthens it with zero bytes.
  auto sized = [](const char* name, std::uintmax_t length) {
    return [=](const std::string& dir) { fs::resize_file(dir + "/" + name, length); };
  };
  // INDIV2.DAT has a header record before its individuals, so 4 * 92 + 80 = 448 bytes are 3
  // individuals and 80 bytes over, and 65537 * 92 + 92 bytes are 65537 individuals, for which
  // check prints no summary of counts. NOTES2.DAT may be 65536 * 256 = 16777216 bytes long, blocks
  // 0 to 65535; 128 bytes more is a finding.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> after;
    int status;
    std::string out;
  } cases[] = {
      {"a partial individual record", sized("INDIV2.DAT", 4 * 92 + 80), 1,
       "INDIV2.DAT: 448 bytes, not a whole number of 92-byte records (4 records and 80 bytes "
       "over)\n"
       "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 65535\n"
       "1 problem found.\n"},
      {"an empty INDIV2.DAT", sized("INDIV2.DAT", 0), 1,
       "INDIV2.DAT: 0 bytes, shorter than its header record (92 bytes): the database holds no "
       "individuals\n"
       "Individuals: 0; with notes: 0; blocks in use: 0; free blocks: 65535\n"
       "1 problem found.\n"},
      {"more individuals than RINs", sized("INDIV2.DAT", 65537 * 92 + 92), 1,
       "INDIV2.DAT: 6029496 bytes, 65537 individuals, more than the 65535 RINs can number\n"
       "1 problem found.\n"},
      {"a NOTES2.DAT of 100 bytes", sized("NOTES2.DAT", 100), 1,
       "NOTES2.DAT: 100 bytes, not a whole number of 128-byte records (0 records and 100 bytes "
       "over)\n"
       "NOTES2.DAT: 100 bytes, shorter than its first block (256 bytes), which holds the "
       "header\n"
       "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 0\n"
       "2 problems found.\n"},
      {"a NOTES2.DAT of its header record only", sized("NOTES2.DAT", 128), 1,
       "NOTES2.DAT: 128 bytes, shorter than its first block (256 bytes), which holds the "
       "header\n"
       "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 65535\n"
       "1 problem found.\n"},
      {"an empty NOTES2.DAT: no notes yet", sized("NOTES2.DAT", 0), 0,
       "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 0\n"
       "The database is sound.\n"},
      {"a NOTES2.DAT of every block a number can name", sized("NOTES2.DAT", 65536 * 256), 0,
       "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 65535\n"
       "The database is sound.\n"},
      {"a NOTES2.DAT past what block numbers reach", sized("NOTES2.DAT", 65536 * 256 + 128), 1,
       "NOTES2.DAT: 16777344 bytes, more than the 16777216 that block numbers can reach; 128 "
       "lie past block 65535 and 16777088 past block 0, the header's last_block\n"
       "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 65535\n"
       "1 problem found.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db;
    // No individual has notes, so last_block is 0 and the longest NOTES2.DAT here has everything
    // after block 0 beyond it: 16777344 - 256 = 16777088 bytes.
    for (const char* name : {"A", "B", "C"}) db.individual(name);
    db.write(dir.str());
    c.after(dir.str());
    const CommandResult r = run_cli({"check", dir.str()});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

// The lookup by RIN takes RINs up to the individual count of INDIV2.DAT's
// header: a count that is no number, or not the number of records the
// file holds, is a finding.
TEST(CheckCommand, AnIndividualCountThatIsNotTheFilesIsAFinding) {
  const std::string count = "INDIV2.DAT: the header's individual count ";
  // The same for every row: individuals are counted from the records in the file, so a header that
  // says 0 or 99 still gives 3.
  const std::string summary =
      "Individuals: 3; with notes: 0; blocks in use: 0; free blocks: 65535\n";
  struct Case {
    std::string field;  // the header's 10 characters
    // Empty where the count is sound. Blanks around the number and zero bytes after it are
    // allowed, but "3 4" is a finding even though the lookup reads it as 3, the right count.
    std::string finding;
  } cases[] = {
      {"3", ""},
      {"  3     ", ""},
      {std::string("3\0\0\0", 4), ""},
      {"abc", count + "\"abc\" is not a whole number (the lookup by RIN reads it as 0)"},
      {"", count + "\"\" is not a whole number (the lookup by RIN reads it as 0)"},
      {"12x", count + "\"12x\" is not a whole number (the lookup by RIN reads it as 12)"},
      {" 2.5", count + "\"2.5\" is not a whole number (the lookup by RIN reads it as 2.5)"},
      {"3 4", count + "\"3 4\" is not a whole number (the lookup by RIN reads it as 3)"},
      {"0", count + "is 0, but the file holds 3 individual records (the lookup by RIN takes RINs "
                    "up to 0)"},
      {"99", count + "is 99, but the file holds 3 individual records (the lookup by RIN takes "
                     "RINs up to 99)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db;
    for (const char* name : {"A", "B", "C"}) db.individual(name);
    db.individual_count_text(c.field);
    db.write(dir.str());
    const CommandResult r = run_cli({"check", dir.str()});
    const bool sound = c.finding.empty();
    EXPECT_EQ(r.status, sound ? 0 : 1) << c.field;
    EXPECT_EQ(r.out, sound ? summary + "The database is sound.\n"
                           : c.finding + "\n" + summary + "1 problem found.\n")
        << c.field;
  }
}

// Status 2 keeps a check that could not be made apart from 1, a check that found problems: nothing
// goes to out, and err names the reason.
TEST(CheckCommand, ADatabaseThatCannotBeReadGivesTwo) {
  TempDir dir;
  PafFixture db;
  db.individual("A");
  db.without("NOTES2.DAT");
  db.write(dir.str());
  const CommandResult r = run_cli({"check", dir.str()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("the folder " + dir.str() + " holds no NOTES2.DAT"), std::string::npos)
      << r.err;
  EXPECT_EQ(run_cli({"check"}).status, 2);
  const CommandResult file = run_cli({"check", dir.file("INDIV2.DAT")});
  EXPECT_EQ(file.status, 2);
  EXPECT_EQ(file.err, "quillet check: " + dir.file("INDIV2.DAT") +
                          " is a file, not a folder; name the folder that holds the PAF files\n");
}

// An add cut at the write that links the new blocks in is undone: the
// database is as it was. Blocks reserved by the header but reached by no
// chain (as a run stopped by a power loss leaves them) are sound.
TEST(CheckCommand, ADatabaseAnInterruptedRunLeftIsSound) {
  TempDir dir;
  PafFixture db;
  db.individual("A").notes({"old"});
  db.individual("B").notes({"older"});
  // Blocks 1 and 2 hold the two notes, so a last_block of 4 leaves 3 and 4 reserved but unreached;
  // the last line of the test looks for the remark on them.
  db.last_block(4);
  db.write(dir.str());
  const std::string notes_before = read_file(dir.file("NOTES2.DAT"));
  // Each line is longer than a 256-byte block, so the add cannot do with the space in block 1 and
  // has to write new blocks, the header and the link.
  write_file(dir.file("NEW.TXT"), std::string(300, 'x') + "\r\n" + std::string(300, 'y') + "\r\n");
  const auto real = os::make_posix_file_system(".");
  FaultyFileSystem faulty(*real);
  faulty.fail(os::FileOp::write, 3, EIO);  // new blocks, header, then the link: cut
  // --no-backup keeps the writes of a backup out of the count, so that the third write is the
  // link.
  const CommandResult add =
      run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--no-backup"});
  ASSERT_EQ(add.status, 2) << add.err;
  // The whole file is compared, so its length and header must be back as well as the chain of RIN
  // 1.
  EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), notes_before);
  const CommandResult r = run_cli({"check", dir.str()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("blocks reserved but reached by no chain"), std::string::npos) << r.out;
}

TEST(CheckCommand, PrintsJsonLinesThatAParserReadsBack) {
  TempDir dir;
  PafFixture db;
  db.individual("A").notes({"old"});
  db.individual("B").notes_ref(900);
  db.write(dir.str());
  const CommandResult r = run_cli({"check", "--json", dir.str()});
  EXPECT_EQ(r.status, 1) << r.err;
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> objects;
  // parse throws on a line that is no JSON, which fails the test, so each line must be a whole
  // object by itself.
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 2u) << r.out;
  EXPECT_EQ(objects[0]["kind"], "problem");
  EXPECT_NE(
      objects[0]["text"].get<std::string>().find("RIN 2: the notes pointer leads to block 900"),
      std::string::npos)
      << objects[0];
  EXPECT_EQ(objects[1]["kind"], "summary");
  EXPECT_EQ(objects[1]["problems"], 1);
  EXPECT_EQ(objects[1]["sound"], false);
  EXPECT_EQ(objects[1]["individuals"], 2);
  // RIN 2 counts as having notes though its pointer leads past the end of the file: a set pointer
  // is enough.
  EXPECT_EQ(objects[1]["with_notes"], 2);
}

// What keeps every run from writing is reported too: a data file under
// two names that differ only in case, an undo cut short, a quillet-backups
// others could write.
TEST(CheckCommand, ReportsWhatKeepsRunsFromWriting) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    std::string line;  // DIR stands for the directory
  } cases[] = {
      {"two names for NOTES2.DAT",
       [](const TempDir& d) { write_file(d.file("notes2.dat"), read_file(d.file("NOTES2.DAT"))); },
       "DIR holds both NOTES2.DAT and notes2.dat, whose names differ only in case"},
      {"an undo cut short",
       [](const TempDir& d) {
         const std::string folder = d.file("quillet-backups/000001_2025-12-23_19-40-12Z");
         // create_directories leaves the modes to the umask, so both folders are set to 0700
         // afterwards: a quillet-backups that others could write would be a finding of its own.
         std::filesystem::create_directories(folder);
         ::chmod(d.file("quillet-backups").c_str(), 0700);
         ::chmod(folder.c_str(), 0700);
         // An empty undo.txt in a backup's folder is enough to be taken for an undo that did not
         // finish.
         write_file(folder + "/undo.txt", "");
       },
       "an undo of DIR was cut short: run quillet undo DIR again"},
      {"quillet-backups writable by others",
       [](const TempDir& d) {
         std::filesystem::create_directory(d.file("quillet-backups"));
         ::chmod(d.file("quillet-backups").c_str(), 0777);
       },
       "quillet-backups in DIR is writable by others: make it private with chmod 700, then run "
       "again"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db;
    db.individual("A").notes({"x"});
    db.write(dir.str());
    c.prepare(dir);
    const CommandResult r = run_cli({"check", dir.str()});
    std::string line = c.line;
    // Replaces each DIR in turn, since the line for the undo names the folder twice.
    for (auto at = line.find("DIR"); at != std::string::npos; at = line.find("DIR")) {
      line.replace(at, 3, dir.str());
    }
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.out;
    EXPECT_NE(r.out.find(line), std::string::npos) << c.what << ": " << r.out;
  }
}

}  // namespace
}  // namespace quillet::testing
