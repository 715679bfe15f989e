// quillet add: the bytes it writes are those of the interactive run for
// the same individuals in the same order (one RIN, a list with repeats,
// every individual, a resumed run); its refusals, its exit statuses, the
// confirmation on a terminal and the backup before the first write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <filesystem>
#include <functional>

#include "backup/record/run_record.h"
#include "backup/record/run_record_file.h"
#include "cli/command_run.h"
#include "os/file_error.h"
#include "paf/notes_file.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"
#include "support/temp_dir.h"
#include "unicode/printable.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

// Notes of several shapes, one individual without notes, and a block of
// no chain with bytes behind its end marker for the note file check.
PafFixture database() {
  PafFixture db;
  db.individual("SMITH", "John").notes({"old"});
  db.individual("JONES", "Mary");
  db.individual("BROWN", "Ann").notes({"first", "", "second"});
  db.individual("SMITH", "Anne").notes({std::string(200, 'x'), std::string(150, 'y')});
  db.individual("LAVOIE", "Paul");
  db.individual("BAUER", "Hans").notes({"a"});
  paf::NoteBlock stray;
  const std::string junk = std::string("\0\0X\0\0\0JUNK", 10);
  std::copy(junk.begin(), junk.end(), stray.first_half.begin());
  stray.second_half.fill('M');
  db.raw_block(40, stray);
  return db;
}

const std::string kText = "AB\r\nCD\r\n\r\n" + std::string(70, 'e') + "\r\n";

struct Files {
  std::string indiv;
  std::string notes;
  bool operator==(const Files&) const = default;
};
void PrintTo(const Files& f, std::ostream* os) {
  *os << f.indiv.size() << " + " << f.notes.size() << " bytes";
}

Files files_in(const std::string& dir) {
  return {read_file(dir + "/INDIV2.DAT"), read_file(dir + "/NOTES2.DAT")};
}

// The interactive run from the banner, `target` being the keys from the
// target choice on.
Files interactive_run(const std::string& target) {
  ScreenSession t;
  fs::create_directories(t.file("PAF"));
  database().write(t.file("PAF"));
  t.write("TXT/NEW.TXT", kText);
  t.type("C");
  t.enter("PAF");
  t.enter("TXT");
  t.enter("NEW.TXT");
  t.type("Y");
  t.type(target);
  t.type("n");  // no other file
  EXPECT_EQ(t.run(), Stop::ended) << target << "\n" << t.screen();
  return files_in(t.file("PAF"));
}

struct CliRun {
  TempDir dir;
  CommandResult result;
};

void cli_run(CliRun& run, const std::vector<std::string>& options, const std::string& input = {},
             bool terminal = false) {
  database().write(run.dir.str());
  write_file(run.dir.file("NEW.TXT"), kText);
  std::vector<std::string> args = {"add", run.dir.str(), run.dir.file("NEW.TXT")};
  args.insert(args.end(), options.begin(), options.end());
  run.result = run_cli(args, input, terminal);
}

TEST(AddCommand, WritesTheBytesOfTheInteractiveRun) {
  struct Case {
    std::vector<std::string> options;
    std::string keys;  // the interactive run's keys from the target choice on
    std::string out;   // what the command prints
  } cases[] = {
      {{"--rin", "2"}, "S2\rY", "RIN 2  JONES, Mary: added\n"},
      {{"--rins=1,2,2-4"},
       "G1-4\rY",
       "RIN 1  SMITH, John: added\nRIN 2  JONES, Mary: added\nRIN 3  BROWN, Ann: added\n"
       "RIN 4  SMITH, Anne: added\n"},
      {{"--rins", "5,5"}, "G5,5\rY", "RIN 5  LAVOIE, Paul: added\n"},
      {{"--all"},
       "AY",
       "RIN 1  SMITH, John: added\nRIN 2  JONES, Mary: added\nRIN 3  BROWN, Ann: added\n"
       "RIN 4  SMITH, Anne: added\nRIN 5  LAVOIE, Paul: added\nRIN 6  BAUER, Hans: added\n"},
      {{"--all", "--from", "4"},
       "G4-6\rY",
       "RIN 4  SMITH, Anne: added\nRIN 5  LAVOIE, Paul: added\nRIN 6  BAUER, Hans: added\n"},
  };
  for (const Case& c : cases) {
    CliRun run;
    cli_run(run, c.options);
    EXPECT_EQ(run.result.status, 0) << c.keys << ": " << run.result.err;
    EXPECT_EQ(run.result.out, c.out) << c.keys;
    EXPECT_EQ(files_in(run.dir.str()), interactive_run(c.keys)) << c.keys;
    EXPECT_EQ(check_database(run.dir.str()), std::vector<std::string>{}) << c.keys;
  }
}

// A list gives each RIN the text once, in the order first named: the
// bytes of one run per RIN in that order.
TEST(AddCommand, AListGivesEachRinTheTextOnceInTheOrderFirstNamed) {
  CliRun run;
  cli_run(run, {"--rins", "5,1,3-4,1,4,4"});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out,
            "RIN 5  LAVOIE, Paul: added\nRIN 1  SMITH, John: added\nRIN 3  BROWN, Ann: added\n"
            "RIN 4  SMITH, Anne: added\n");
  EXPECT_NE(run.result.err.find("quillet add: RINs named more than once are given the text "
                                "once: 1, 4\n"),
            std::string::npos)
      << run.result.err;

  CliRun one_by_one;
  cli_run(one_by_one, {"--rin", "5"});
  for (const char* rin : {"1", "3", "4"}) {
    run_cli({"add", one_by_one.dir.str(), one_by_one.dir.file("NEW.TXT"), "--rin", rin});
  }
  EXPECT_EQ(files_in(run.dir.str()), files_in(one_by_one.dir.str()));
  EXPECT_EQ(check_database(run.dir.str()), std::vector<std::string>{});
}

// Every mistake on the command line, or in where the database and the text
// are, is named as what it is, and nothing is written.
// A backups folder that someone else could control is refused with what
// is wrong and the remedy, whole, and nothing is written.
TEST(AddCommand, RefusesABackupsFolderOthersCanWrite) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  fs::create_directory(dir.file("quillet-backups"));
  fs::permissions(dir.file("quillet-backups"), fs::perms::all);
  const Files before = files_in(dir.str());
  const CommandResult r = run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--yes"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quillet add: quillet-backups in " + dir.str() +
                       " is writable by others: make it private with chmod 700, then run again; "
                       "no notes were extended\n");
  EXPECT_EQ(files_in(dir.str()), before);
}

TEST(AddCommand, RefusesWrongCommandLines) {
  const std::string kSee = "; see quillet add --help";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "DB" and "TEXT" stand for the fixture's
    std::string err;                // all of standard error, "DB" and "TEXT" as above
  } cases[] = {
      {"no target", {"DB", "TEXT"}, "name one of --rin, --rins, --all and --map" + kSee},
      {"two targets",
       {"DB", "TEXT", "--rin", "1", "--all"},
       "name one of --rin, --rins, --all and --map" + kSee},
      {"--from without --all",
       {"DB", "TEXT", "--rin", "1", "--from", "2"},
       "--from goes with --all only" + kSee},
      {"a repeated option",
       {"DB", "TEXT", "--all", "--from", "2", "--from=3"},
       "--from is given twice" + kSee},
      {"a repeated flag",
       {"DB", "TEXT", "--rin", "1", "-y", "--yes"},
       "--yes is given twice" + kSee},
      {"an unknown option",
       {"DB", "TEXT", "--rin", "1", "--force"},
       "unknown option --force" + kSee},
      {"a value for a flag", {"DB", "TEXT", "--all=yes"}, "--all takes no value" + kSee},
      {"a missing value", {"DB", "TEXT", "--rin"}, "--rin needs a RIN" + kSee},
      {"no RIN", {"DB", "TEXT", "--rin", "2.5"}, "\"2.5\" is no RIN" + kSee},
      {"an empty list entry",
       {"DB", "TEXT", "--rins", "2,,3"},
       "\"\" in the list \"2,,3\" is no RIN (a whole number from 1 to 65535)" + kSee},
      {"a range downwards",
       {"DB", "TEXT", "--rins", "1,5-3"},
       "\"5-3\" in the list \"1,5-3\" is no range FIRST-LAST of RINs (FIRST not above LAST)" +
           kSee},
      {"options ended by --",
       {"DB", "--", "TEXT", "--all"},
       "a database directory and a text file are needed" + kSee},
      {"a RIN past the database",
       {"DB", "TEXT", "--rin", "7"},
       "RIN 7 is not in DB, which holds 6 individuals"},
      {"a list entry past the database",
       {"DB", "TEXT", "--rins", "2,9"},
       "RIN 9 is not in DB, which holds 6 individuals"},
      {"a missing folder", {"DB/nodir", "TEXT", "--rin", "1"}, "there is no folder DB/nodir"},
      {"a file given as the folder",
       {"DB/INDIV2.DAT", "TEXT", "--rin", "1"},
       "DB/INDIV2.DAT is a file, not a folder; name the folder that holds the PAF files"},
      {"a folder without the PAF files",
       {"DB/empty", "TEXT", "--rin", "1"},
       "the folder DB/empty holds no INDIV2.DAT"},
      {"a folder given as the text",
       {"DB", "DB/empty", "--rin", "1"},
       "DB/empty is a folder, not a text file; nothing was added"},
      {"a missing text", {"DB", "DB/NONE.TXT", "--rin", "1"}, "there is no file DB/NONE.TXT"},
      {"an INDIV2.DAT without an individual",
       {"DB/tiny", "TEXT", "--rin", "3"},
       "the database in DB/tiny holds no individuals: its INDIV2.DAT is 50 bytes, not even a "
       "header record"},
  };
  for (const Case& c : cases) {
    CliRun run;
    database().write(run.dir.str());
    write_file(run.dir.file("NEW.TXT"), kText);
    fs::create_directory(run.dir.file("empty"));
    fs::create_directory(run.dir.file("tiny"));
    write_file(run.dir.file("tiny/INDIV2.DAT"), std::string(50, ' '));
    write_file(run.dir.file("tiny/NAME2.DAT"), "");
    write_file(run.dir.file("tiny/NOTES2.DAT"), "");
    auto put = [&](std::string text) {
      for (auto [from, to] : {std::pair<std::string, std::string>{"DB", run.dir.str()},
                              {"TEXT", run.dir.file("NEW.TXT")}}) {
        // Search on after each replacement: the temporary folder's name may
        // hold the placeholder itself.
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
          text.replace(at, from.size(), to);
        }
      }
      return text;
    };
    std::vector<std::string> args = {"add"};
    for (const std::string& a : c.args) args.push_back(put(a));
    const Files before = files_in(run.dir.str());
    run.result = run_cli(args);
    EXPECT_EQ(run.result.status, 2) << c.what;
    EXPECT_EQ(run.result.out, "") << c.what;
    EXPECT_EQ(run.result.err, "quillet add: " + put(c.err) + "\n") << c.what;
    EXPECT_EQ(files_in(run.dir.str()), before) << c.what;
    EXPECT_FALSE(fs::exists(run.dir.file("quillet-backups"))) << c.what;
  }
}

TEST(AddCommand, RefusesADatabaseThatMayNotBeWritten) {
  const auto real = os::make_posix_file_system(".");
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> damage;
    bool hold_lock;  // another program holds NOTES2.DAT's lock
    std::string err;
  } cases[] = {
      {"a header that understates", [](PafFixture& db) { db.last_block(1); }, false,
       "NOTES2.DAT is damaged: blocks up to"},
      {"a database in use", [](PafFixture&) {}, true, "is in use by another program"},
      {"INDIV2.DAT under two names that differ only in case", [](PafFixture&) {}, false,
       " holds both INDIV2.DAT and indiv2.dat, whose names differ only in case"},
      {"NOTES2.DAT longer than block numbers reach", [](PafFixture&) {}, false,
       "NOTES2.DAT is damaged: it is 16777472 bytes, but block numbers reach only its first "
       "16777216; nothing was added."},
      {"INDIV2.DAT longer than RINs number", [](PafFixture&) {}, false,
       "65536 individuals, more than the 65535 RINs can number; it is not used"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db = database();
    c.damage(db);
    db.write(dir.str());
    if (std::string(c.what).starts_with("INDIV2.DAT under two names")) {
      write_file(dir.file("indiv2.dat"), read_file(dir.file("INDIV2.DAT")));
    }
    // Files no run may copy whole into a backup.
    if (std::string(c.what).starts_with("NOTES2.DAT longer")) {
      fs::resize_file(dir.file("NOTES2.DAT"), 65536 * 256 + 256);
    }
    if (std::string(c.what).starts_with("INDIV2.DAT longer")) {
      fs::resize_file(dir.file("INDIV2.DAT"), 65537 * 92);
    }
    write_file(dir.file("NEW.TXT"), kText);
    const Files before = files_in(dir.str());
    std::unique_ptr<os::File> holder;
    if (c.hold_lock) {
      holder = real->open(dir.file("NOTES2.DAT"), os::OpenMode::read_write);
      ASSERT_TRUE(holder->try_lock());
    }
    // A dry run is refused alike.
    const CommandResult dry =
        run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--all", "--dry-run"});
    EXPECT_EQ(dry.status, 2) << c.what;
    EXPECT_NE(dry.err.find(c.err), std::string::npos) << c.what << ": " << dry.err;
    const CommandResult r = run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--all"});
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(files_in(dir.str()), before) << c.what;
    EXPECT_FALSE(fs::exists(dir.file("quillet-backups"))) << c.what;
  }
}

// A notes pointer past the end of NOTES2.DAT is one individual's damaged
// chain: that individual is left alone and the others are extended.
TEST(AddCommand, APointerPastTheEndRefusesOnlyItsIndividual) {
  TempDir dir;
  PafFixture db = database();
  db.individual("BAD").notes_ref(40000);
  db.write(dir.str());
  write_file(dir.file("NEW.TXT"), "AB\r\n");
  const Lines bad_before = all_notes(dir.str())[6];
  const CommandResult r = run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--all", "--yes"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("RIN 1  SMITH, John: added"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RIN 7  BAD,: refused, its notes are damaged; left unchanged"),
            std::string::npos)
      << r.out;
  const std::vector<Lines> after = all_notes(dir.str());
  ASSERT_FALSE(after[1].empty());
  EXPECT_EQ(after[1].back(), "AB");
  EXPECT_EQ(after[6], bad_before);
}

// A file system on which something happens just before the engine opens
// NOTES2.DAT for the second individual (it is opened for its lock, by the
// note file check, then by the engine for each individual).
class Meddling : public os::ForwardingFileSystem {
 public:
  Meddling(os::FileSystem& real, std::string notes, std::function<void()> act)
      : ForwardingFileSystem(real), notes_(std::move(notes)), act_(std::move(act)) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    if (path == notes_ && ++opens_ == 4) act_();
    return ForwardingFileSystem::open(path, mode);
  }

 private:
  std::string notes_;
  std::function<void()> act_;
  int opens_ = 0;
};

// Writes the database and NEW.TXT into `dir` and runs `quillet add` on
// them with the target options `target`, without a backup, stopped by
// Ctrl-C just before its second individual.
CommandResult interrupted_add(const TempDir& dir, std::vector<std::string> target) {
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  const auto real = os::make_posix_file_system(".");
  Meddling interrupting(*real, dir.str() + "/NOTES2.DAT", [] { ::raise(SIGINT); });
  std::vector<std::string> args = {"add", dir.str(), dir.file("NEW.TXT")};
  args.insert(args.end(), target.begin(), target.end());
  args.push_back("--no-backup");
  return run_cli(interrupting, args);
}

TEST(AddCommand, AChangeBySomeoneElseDuringTheRunIsSurveyedAgain) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  const auto real = os::make_posix_file_system(".");
  const std::string notes = dir.str() + "/NOTES2.DAT";
  Meddling meddling(*real, notes, [&] {
    // Another program damages the header.
    std::string bytes = read_file(notes);
    bytes.replace(1, 10, "abc!!     ");
    write_file(notes, bytes);
  });
  const CommandResult r =
      run_cli(meddling, {"add", dir.str(), dir.file("NEW.TXT"), "--all", "--no-backup"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "RIN 1  SMITH, John: added\n");
  EXPECT_NE(r.err.find("NOTES2.DAT is damaged: its header holds no block number"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(notes_of(dir.str(), 2), Lines{});
}

// Ctrl-C stops the run between two individuals, in the middle of the
// group committed together, and says where to start again; what was
// reserved for the rest of the group is taken back, so going on from
// there gives the bytes of a run never interrupted.
TEST(AddCommand, AnInterruptedRunSaysWhereToGoOn) {
  CliRun whole;
  cli_run(whole, {"--all"});
  ASSERT_EQ(whole.result.status, 0);

  TempDir dir;
  const CommandResult r = interrupted_add(dir, {"--all"});
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(r.out, "RIN 1  SMITH, John: added\nRIN 2  JONES, Mary: added\n");
  EXPECT_NE(r.err.find("interrupted; the last RIN whose notes were extended is 2; the next RIN "
                       "to do is 3 (quillet resume " +
                       unicode::shell_path(dir.str()) + " goes on from there; quillet add " +
                       dir.str() + " " + dir.file("NEW.TXT") + " --all --from 3 does the rest)"),
            std::string::npos)
      << r.err;

  // check says the run was cut short, and how to finish it.
  const std::string shown = unicode::shell_path(dir.str());
  EXPECT_NE(run_cli({"check", dir.str()})
                .out.find("The latest run on " + shown + " was cut short: quillet resume " + shown +
                          " finishes it, or quillet undo " + shown + " takes it back"),
            std::string::npos);

  // A dry run of the resume says who would get the text and writes nothing.
  const auto cut_files = files_in(dir.str());
  const CommandResult preview = run_cli({"resume", dir.str(), "--dry-run"});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.out.find("2 individuals hold the text already; 4 more would get it: RINs "
                             "3-6.\nNothing was written.\n"),
            std::string::npos)
      << preview.out;
  EXPECT_EQ(files_in(dir.str()), cut_files);

  // The rest goes on from the run's record, with its text even when the
  // file has changed since.
  write_file(dir.file("NEW.TXT"), "another text\r\n");
  const CommandResult rest = run_cli({"resume", dir.str()});
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.out.find("2 individuals hold the text already; 4 more to do, from RIN 3."),
            std::string::npos)
      << rest.out;
  EXPECT_EQ(files_in(dir.str()), files_in(whole.dir.str()));
  const CommandResult again = run_cli({"resume", dir.str()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Nothing to resume"), std::string::npos) << again.out;
  EXPECT_EQ(run_cli({"check", dir.str()}).out.find("was cut short"), std::string::npos);

  TempDir fresh;
  database().write(fresh.str());
  EXPECT_EQ(run_cli({"resume", fresh.str()}).out, "Nothing to resume in " +
                                                      unicode::shell_path(fresh.str()) +
                                                      ": no run was ever recorded there.\n");
}

TEST(AddCommand, ARunRecordOthersCouldWriteDecidesNothing) {
  // A run cut short leaves its record beside the database; once others
  // may write it, resume refuses it, and the next run warns and puts its
  // own in its place.
  TempDir dir;
  ASSERT_EQ(interrupted_add(dir, {"--all"}).status, 128 + SIGINT);
  const std::string record = dir.file("quillet-run-record.txt");
  ASSERT_EQ(::chmod(record.c_str(), 0666), 0);
  const Files cut = files_in(dir.str());

  const CommandResult resume = run_cli({"resume", dir.str()});
  EXPECT_EQ(resume.status, 2);
  EXPECT_NE(resume.err.find(record + " is writable by others: it is no run record of this "
                                     "program's, and is not read; nothing was resumed"),
            std::string::npos)
      << resume.err;
  EXPECT_EQ(files_in(dir.str()), cut);

  const CommandResult next =
      run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--yes", "--no-backup"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("warning: " + record + " is writable by others"), std::string::npos)
      << next.err;
  struct stat st {};
  ASSERT_EQ(::stat(record.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the run's own record";
}

// Resume refuses a database that someone else changed after the run was
// cut short, names what changed, and writes nothing.
TEST(AddCommand, ResumeRefusesFilesThatSomeoneElseChanged) {
  struct Case {
    const char* what;
    std::size_t offset;  // a byte of NOTES2.DAT that someone else changes
    std::string says;
  };
  const Case cases[] = {
      {"the header besides last_block", 60, "the header or the length of NOTES2.DAT"},
      {"the last block of RIN 1, which holds the text", 256 + 40, "the notes of RIN 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(interrupted_add(dir, {"--all"}).status, 128 + SIGINT);
    std::string notes = read_file(dir.file("NOTES2.DAT"));
    notes[c.offset] = static_cast<char>(notes[c.offset] ^ 0x55);
    write_file(dir.file("NOTES2.DAT"), notes);
    const Files changed = files_in(dir.str());

    const CommandResult r = run_cli({"resume", dir.str()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("have changed since"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(files_in(dir.str()), changed);
  }
}

// A file system that runs something once, just before its nth open of
// any file.
class OpeningHook : public os::ForwardingFileSystem {
 public:
  OpeningHook(os::FileSystem& real, int nth, std::function<void()> act)
      : ForwardingFileSystem(real), nth_(nth), act_(std::move(act)) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    if (++opens_ == nth_) act_();
    return ForwardingFileSystem::open(path, mode);
  }
  bool acted() const { return opens_ >= nth_; }

 private:
  int nth_;
  std::function<void()> act_;
  int opens_ = 0;
};

// Two resumes of one run at once: wherever in the first the second
// starts, one of them finishes the run and the other finds the database
// in use or nothing left to do: nobody gets the text twice.
TEST(AddCommand, TwoResumesAtOnceGiveNobodyTheTextTwice) {
  CliRun whole;
  cli_run(whole, {"--all", "--no-backup"});
  ASSERT_EQ(whole.result.status, 0);
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("the second resume starts at the first one's open " + std::to_string(nth));
    ASSERT_LT(nth, 200) << "the resume never ended";
    TempDir dir;
    ASSERT_EQ(interrupted_add(dir, {"--all"}).status, 128 + SIGINT);
    const auto real = os::make_posix_file_system(".");
    CommandResult second;
    OpeningHook hook(*real, nth, [&] { second = run_cli({"resume", dir.str()}); });
    const CommandResult first = run_cli(hook, {"resume", dir.str()});
    EXPECT_EQ(first.status, 0) << first.err;
    if (!hook.acted()) break;
    // Started before the first took the locks, the second does it all.
    if (second.status != 0) {
      EXPECT_NE(second.err.find("is in use by another program; nothing was resumed"),
                std::string::npos)
          << second.out << second.err;
    }
    EXPECT_EQ(files_in(dir.str()), files_in(whole.dir.str())) << first.out << second.out;
    if (HasFailure()) return;
  }
}

// A resume speaks as quillet resume and names the text as the run
// recorded it: a resume that a full disk stops at any write offers
// quillet resume again, which finishes the run, and an undo after a
// resume names the text the run was started with.
TEST(AddCommand, AResumeNamesTheTextAsRecordedAndOffersItselfToGoOn) {
  CliRun whole;
  cli_run(whole, {"--all"});
  ASSERT_EQ(whole.result.status, 0);
  const auto real = os::make_posix_file_system(".");
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("the disk is full at the resume's write " + std::to_string(nth));
    ASSERT_LT(nth, 100) << "the resume never ended";
    TempDir dir;
    database().write(dir.str());
    write_file(dir.file("NEW.TXT"), kText);
    {
      Meddling interrupting(*real, dir.str() + "/NOTES2.DAT", [] { ::raise(SIGINT); });
      ASSERT_EQ(run_cli(interrupting, {"add", dir.str(), dir.file("NEW.TXT"), "--all"}).status,
                128 + SIGINT);
    }
    write_file(dir.file("NEW.TXT"), "another text\r\n");
    FaultyFileSystem full(*real);
    full.fail_from(os::FileOp::write, nth, ENOSPC);
    const CommandResult stopped = run_cli(full, {"resume", dir.str()});
    EXPECT_EQ(stopped.err.find("quillet add"), std::string::npos) << stopped.err;
    EXPECT_EQ(stopped.err.find("RESUMED"), std::string::npos) << stopped.err;
    if (stopped.status == 0) {
      EXPECT_EQ(files_in(dir.str()), files_in(whole.dir.str()));
      const CommandResult undo = run_cli({"undo", dir.str()});
      EXPECT_EQ(undo.status, 0) << undo.err;
      EXPECT_NE(undo.out.find("(quillet add NEW.TXT to every individual from RIN 1 to 6, resumed "
                              "for 5 individuals)"),
                std::string::npos)
          << undo.out;
      break;
    }
    EXPECT_NE(stopped.err.find("quillet resume: "), std::string::npos) << stopped.err;
    if (stopped.err.find("the next RIN to do is") != std::string::npos) {
      EXPECT_NE(stopped.err.find("(quillet resume " + dir.str() + " "), std::string::npos)
          << stopped.err;
    }
    const CommandResult rest = run_cli({"resume", dir.str()});
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(files_in(dir.str()), files_in(whole.dir.str())) << stopped.err << rest.out;
    if (HasFailure()) return;
  }
}

// A text that went on past the line limit is resumed cut where the run
// cut it, and said so.
TEST(AddCommand, AResumedTextIsCutAtTheLineLimitAsTheRunCutIt) {
  std::string text;
  for (int i = 1; i <= 720; ++i) text += "line " + std::to_string(i) + "\r\n";
  auto run = [&](const TempDir& dir, bool interrupted) {
    database().write(dir.str());
    write_file(dir.file("NEW.TXT"), text);
    const auto real = os::make_posix_file_system(".");
    Meddling interrupting(*real, dir.str() + "/NOTES2.DAT", [&] {
      if (interrupted) ::raise(SIGINT);
    });
    return run_cli(interrupting, {"add", dir.str(), dir.file("NEW.TXT"), "--all", "--no-backup"});
  };
  TempDir whole;
  ASSERT_EQ(run(whole, false).status, 1);
  TempDir dir;
  ASSERT_EQ(run(dir, true).status, 128 + SIGINT);
  write_file(dir.file("NEW.TXT"), "another text\r\n");
  const CommandResult rest = run_cli({"resume", dir.str()});
  EXPECT_EQ(rest.status, 1) << rest.err;
  EXPECT_NE(rest.out.find("RIN 3  BROWN, Ann: added, its first 704 lines only (the limit)"),
            std::string::npos)
      << rest.out;
  EXPECT_EQ(files_in(dir.str()), files_in(whole.str()));
}

// A list stopped by Ctrl-C names the list of the RINs not yet done, and
// the encoding the text was read in.
TEST(AddCommand, AnInterruptedListSaysWhatIsLeft) {
  CliRun whole;
  cli_run(whole, {"--rins", "5,1,3-4"});
  ASSERT_EQ(whole.result.status, 0);

  TempDir dir;
  const CommandResult r = interrupted_add(dir, {"--rins", "5,1,3-4", "--encoding", "cp437"});
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(r.out, "RIN 5  LAVOIE, Paul: added\nRIN 1  SMITH, John: added\n");
  EXPECT_NE(r.err.find("extended is 1; the next RIN to do is 3 (quillet resume " + dir.str() +
                       " goes on from there; quillet add " + dir.str() + " " + dir.file("NEW.TXT") +
                       " --encoding cp437 --rins 3-4 does the rest)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--encoding", "cp437", "--rins", "3-4"})
                .status,
            0);
  EXPECT_EQ(files_in(dir.str()), files_in(whole.dir.str()));
}

// A run of the screens may take a RIN twice (a list that repeats it);
// resume gives the rest in the run's own order, the repeat included, with
// the recorded text.
TEST(AddCommand, ResumeKeepsTheRunsOrderWithARinTakenTwice) {
  TempDir dir;
  database().write(dir.str());
  const std::string indiv_before = read_file(dir.file("INDIV2.DAT"));
  backup::RunStart start;
  start.run = "interactive run";
  start.lines = {"AB"};
  start.rins = {2, 2, 5};
  const auto real = os::make_posix_file_system(".");
  // Its first commit recorded with its start, as a run records it, and
  // cut short before it wrote anything.
  backup::RecordedGroup first;
  {
    paf::NotesFile notes = paf::open_notes_file(*real, dir.file("NOTES2.DAT"));
    first.header_before = paf::read_note_record(notes, 1).record;
    first.next_free_before = *paf::header_next_free_block(first.header_before);
    first.length_before = notes.records.length();
  }
  backup::RunRecordWriter::create(*real, dir.str() + "/",
                                  backup::run_record_path(dir.str() + "/", ""), start, &first)
      .close();

  const CommandResult r = run_cli({"resume", dir.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 individuals hold the text already; 3 more to do, from RIN 2."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(notes_of(dir.str(), 2), (Lines{"", "AB", "", "AB"}));
  EXPECT_EQ(notes_of(dir.str(), 5), (Lines{"", "AB"}));
  EXPECT_NE(read_file(dir.file("INDIV2.DAT")), indiv_before);
}

TEST(AddCommand, ADamagedChainIsRefusedAndTheOthersGoOn) {
  TempDir dir;
  PafFixture db;
  db.individual("LOOP").notes_ref(10);
  paf::NoteBlock looped;
  paf::put_next_block(looped.first_half, 10);
  looped.first_half.fill('a');
  paf::put_next_block(looped.first_half, 10);
  db.raw_block(10, looped);
  db.individual("JONES", "Mary");
  db.write(dir.str());
  write_file(dir.file("NEW.TXT"), "AB\r\n");
  const std::string notes_before = read_file(dir.file("NOTES2.DAT"));
  const CommandResult r = run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--all"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "RIN 1  LOOP,: refused, its notes are damaged; left unchanged\n"
            "RIN 2  JONES, Mary: added\n");
  EXPECT_EQ(notes_of(dir.str(), 2), (Lines{"", "AB"}));
}

TEST(AddCommand, ReadsTheTextInTheEncodingNamedOrRefusesItByItsKind) {
  struct Case {
    const char* what;
    std::string bytes;  // of TEXT.TXT
    std::vector<std::string> options;
    int status;
    Lines notes;               // of RIN 2 afterwards
    std::string message = {};  // on standard error
  };
  const Case cases[] = {
      {"told by its contents, the folding said",
       "J\xfcrgen\tX",
       {},
       0,
       {"", "Jurgen  X"},
       "TEXT.TXT: 1 character will be stored as plain letters: \xc3\xbc\xe2\x86\x92u"},
      {"Latin-1 named", "J\xfcrgen", {"--encoding", "latin1"}, 0, {"", "Jurgen"}},
      {"ISO-8859-1 named", "J\xfcrgen", {"--encoding=ISO-8859-1"}, 0, {"", "Jurgen"}},
      {"UTF-8 named on a Windows-1252 file",
       "migr\xe9 \xe0 Qu\xe9"
       "bec",
       {"--encoding", "utf8"},
       2,
       {},
       "TEXT.TXT is not UTF-8: its byte 0xE9 at offset 4 is none; name its encoding "
       "(windows-1252, cp437); nothing was added"},
      {"characters no note can hold, named",
       "Zo\xc3\xab \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd",
       {},
       0,
       {"", "Zoe "},
       "TEXT.TXT: 4 characters cannot be stored and will be left out: \xd0\x98 \xd0\xb2 "
       "\xd0\xb0 \xd0\xbd"},
      {"code page 437 named", "J\x81rgen", {"--encoding", "cp437"}, 0, {"", "Jurgen"}},
      {"code page 437 named with =", "J\x81rgen", {"--encoding=CP437"}, 0, {"", "Jurgen"}},
      {"an encoding it does not know",
       "x",
       {"--encoding", "ebcdic"},
       2,
       {},
       "\"ebcdic\" is no encoding: name utf-8, utf-16, windows-1252 or cp437"},
      {"an encoding named twice",
       "x",
       {"--encoding", "utf-8", "--encoding", "cp437"},
       2,
       {},
       "--encoding is given twice"},
      {"a PDF",
       "%PDF-1.4",
       {},
       2,
       {},
       "TEXT.TXT is a PDF document, not a text file; nothing was added"},
      {"zero bytes only",
       std::string(10, '\0'),
       {},
       2,
       {},
       "TEXT.TXT holds no text; nothing was added"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    database().write(dir.str());
    write_file(dir.file("TEXT.TXT"), c.bytes);
    std::vector<std::string> args = {"add", dir.str(), dir.file("TEXT.TXT"), "--rin", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult r = run_cli(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(notes_of(dir.str(), 2), c.notes);
  }
}

TEST(AddCommand, RefusesADeviceAtOnce) {
  TempDir dir;
  database().write(dir.str());
  const CommandResult r = run_cli({"add", dir.str(), "/dev/zero", "--rin", "2", "--yes"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("/dev/zero is a device, not a text file; nothing was added"),
            std::string::npos)
      << r.err;
}

TEST(AddCommand, TellsThePrescanWarningsAndRefusesAnEmptyText) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("LONG.TXT"), std::string(81, 'w') + "\r\n" + std::string(20000, 'x'));
  write_file(dir.file("EMPTY.TXT"), "");
  const CommandResult r = run_cli({"add", dir.str(), dir.file("LONG.TXT"), "--rin", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("bytes long; only its first 704 lines are added to an individual"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("has lines of more than 80 characters"), std::string::npos) << r.err;
  const CommandResult empty = run_cli({"add", dir.str(), dir.file("EMPTY.TXT"), "--rin", "2"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("EMPTY.TXT holds no text; nothing was added"), std::string::npos)
      << empty.err;
}

// A text cut at the line limit is no success: the individuals hold its
// first 704 lines only.
TEST(AddCommand, ATextCutAtTheLineLimitGivesOne) {
  TempDir dir;
  database().write(dir.str());
  std::string text;
  for (int i = 1; i <= 705; ++i) text += "L" + std::to_string(i) + "\r\n";
  write_file(dir.file("LONG.TXT"), text);
  const CommandResult r =
      run_cli({"add", dir.str(), dir.file("LONG.TXT"), "--rins", "2,5", "--no-backup"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "RIN 2  JONES, Mary: added, its first 704 lines only (the limit)\n"
            "RIN 5  LAVOIE, Paul: added, its first 704 lines only (the limit)\n");
  EXPECT_NE(r.err.find("quillet add: the text was cut at the limit of 704 lines: only its first "
                       "704 lines were added to the notes of 2 individuals\n"),
            std::string::npos)
      << r.err;
  const Lines notes = notes_of(dir.str(), 5);
  ASSERT_EQ(notes.size(), 705u);  // the marker of the first line, then 704 lines
  EXPECT_EQ(notes.back(), "L704");
}

// "-" reads the text from standard input, once, and the run's record
// keeps it: a run cut short is finished by resume without it.
TEST(AddCommand, TakesTheTextFromStandardInput) {
  TempDir dir;
  database().write(dir.str());
  const CommandResult asked = run_cli({"add", dir.str(), "-", "--rin", "2"}, "AB\r\n");
  EXPECT_EQ(asked.status, 2);
  EXPECT_NE(asked.err.find("the text comes from standard input, which cannot then answer"),
            std::string::npos)
      << asked.err;
  EXPECT_EQ(notes_of(dir.str(), 2), Lines{});

  const CommandResult r = run_cli({"add", dir.str(), "-", "--rins", "2-3", "--yes"}, "AB\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(notes_of(dir.str(), 2), (Lines{"", "AB"}));
  EXPECT_EQ(notes_of(dir.str(), 3), (Lines{"first", "", "second", "", "AB"}));
  const CommandResult undo = run_cli({"undo", dir.str()});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("standard input"), std::string::npos) << undo.out;

  // Cut short after the first individual: resume finishes from the record.
  TempDir cut;
  database().write(cut.str());
  const auto real = os::make_posix_file_system(".");
  Meddling interrupting(*real, cut.str() + "/NOTES2.DAT", [] { ::raise(SIGINT); });
  const CommandResult stopped =
      run_cli(interrupting, {"add", cut.str(), "-", "--all", "--yes"}, "AB\r\n");
  EXPECT_EQ(stopped.status, 128 + SIGINT);
  EXPECT_NE(stopped.err.find("(quillet resume " + unicode::shell_path(cut.str()) +
                             " goes on from there)"),
            std::string::npos)
      << stopped.err;
  EXPECT_EQ(stopped.err.find("quillet add "), std::string::npos) << stopped.err;
  const CommandResult rest = run_cli({"resume", cut.str()});
  EXPECT_EQ(rest.status, 0) << rest.err;
  for (int rin = 1; rin <= 6; ++rin) {
    const Lines notes = notes_of(cut.str(), rin);
    EXPECT_TRUE(notes.size() >= 1 && notes.back() == "AB") << rin;
  }

  const CommandResult binary =
      run_cli({"add", dir.str(), "-", "--rin", "2", "--yes"}, std::string("a\x01"
                                                                          "b"));
  EXPECT_EQ(binary.status, 2);
  EXPECT_NE(binary.err.find("standard input is a binary file"), std::string::npos) << binary.err;
}

TEST(AddCommand, AsksOnATerminalAndShowsAProgressBar) {
  {
    CliRun run;
    cli_run(run, {"--rin", "2"}, "n\n", true);
    EXPECT_EQ(run.result.status, 2);
    EXPECT_NE(run.result.err.find("Add NEW.TXT to the notes of RIN 2 (JONES, Mary) in "),
              std::string::npos)
        << run.result.err;
    EXPECT_EQ(notes_of(run.dir.str(), 2), Lines{});
    EXPECT_FALSE(fs::exists(run.dir.file("quillet-backups")));
  }
  {
    CliRun run;
    cli_run(run, {"--all"}, "y\n", true);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_NE(run.result.out.find("] 6/6"), std::string::npos) << run.result.out;
    EXPECT_EQ(run.result.out.find("added"), std::string::npos) << run.result.out;
    // The bar is followed by the count in words.
    EXPECT_TRUE(run.result.out.ends_with("\n6 individuals received the text\n")) << run.result.out;
    EXPECT_EQ(notes_of(run.dir.str(), 6), (Lines{"a", "", "AB", "CD", "", std::string(70, 'e')}));
  }
}

// A folder or file name holding terminal controls reaches the terminal
// escaped, and quoted where it is to be pasted into a shell.
TEST(AddCommand, NamesFromOutsideArePrintedEscaped) {
  TempDir top;
  const std::string name = "db'\x1b]0;PWNED\a";
  const std::string dir = top.file(name);
  fs::create_directories(dir);
  database().write(dir);
  write_file(dir + "/NEW.TXT", kText);
  const CommandResult r = run_cli({"add", dir, dir + "/NEW.TXT", "--rin", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("; quillet undo '" + top.str() + "/db'\\'$'\\e'']0;PWNED'$'\\a' puts"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("before this run are in " + top.str() + "/db'\\e]0;PWNED\\a/"),
            std::string::npos)
      << r.err;
  const CommandResult missing = run_cli({"add", dir, dir + "/\x1b[2J.TXT", "--rin", "1"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/\\e[2J.TXT"), std::string::npos) << missing.err;
  for (const CommandResult& each : {r, missing}) {
    EXPECT_EQ(each.out.find('\x1b'), std::string::npos) << each.out;
    EXPECT_EQ(each.err.find('\x1b'), std::string::npos) << each.err;
    EXPECT_EQ(each.err.find('\a'), std::string::npos) << each.err;
  }
}

TEST(AddCommand, BacksUpBeforeTheFirstWriteUnlessToldNot) {
  {
    CliRun run;
    cli_run(run, {"--rin", "1"});
    const std::string notes_after = read_file(run.dir.file("NOTES2.DAT"));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_NE(run.result.err.find("quillet undo"), std::string::npos) << run.result.err;
    EXPECT_EQ(run_cli({"undo", run.dir.str()}).status, 0);
    CliRun fresh;
    database().write(fresh.dir.str());
    EXPECT_EQ(files_in(run.dir.str()), files_in(fresh.dir.str()));
  }
  {
    CliRun run;
    cli_run(run, {"--rin", "1", "--no-backup"});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_FALSE(fs::exists(run.dir.file("quillet-backups")));
  }
  {
    // A backup that cannot be made stops the run before anything is written.
    TempDir dir;
    database().write(dir.str());
    write_file(dir.file("NEW.TXT"), kText);
    const Files before = files_in(dir.str());
    const auto real = os::make_posix_file_system(".");
    FaultyFileSystem faulty(*real);
    faulty.fail(os::FileOp::make_directory, 1, EACCES);
    const CommandResult r = run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Permission denied; no backup could be made, so nothing was written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(files_in(dir.str()), before);
  }
  {
    // A run that cannot record how it left the files says so, with what
    // still holds (the text is in; undo works only as after a killed run),
    // in the words the screens use, and does not exit as sound.
    TempDir dir;
    database().write(dir.str());
    write_file(dir.file("NEW.TXT"), kText);
    const auto real = os::make_posix_file_system(".");
    FaultyFileSystem faulty(*real);
    faulty.read_only_name("manifest-after.txt");  // the manifest's after part
    const CommandResult r = run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("could not record how the run left the files"), std::string::npos)
        << r.err;
    const std::string said =
        ".manifest-after.txt: Permission denied: read-only file; "
        "the text was added to the notes all the same; quillet undo " +
        unicode::shell_path(dir.str()) +
        " can put back the files as they were before this run only while nothing but this run "
        "has changed them\n";
    EXPECT_TRUE(r.err.starts_with("quillet add: could not record how the run left the files in " +
                                  dir.str() + "/quillet-backups/"))
        << r.err;
    EXPECT_TRUE(r.err.ends_with(said)) << r.err;
    EXPECT_EQ(r.err.find("puts them back"), std::string::npos) << r.err;
  }
}

// A power loss right after the command reports its run done loses
// nothing: the last individual's link, which the engine leaves to the next
// individual's sync, is synced before the end.
TEST(AddCommand, APowerLossAfterTheRunLosesNothing) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  const auto real = os::make_posix_file_system(".");
  FaultyFileSystem faulty(*real);
  faulty.remember_syncs();
  const CommandResult r =
      run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--no-backup"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Lines> done = all_notes(dir.str());
  faulty.crash();  // every write not synced is gone
  EXPECT_EQ(all_notes(dir.str()), done);
}

// A run that cannot record how it left the files says so, and does not
// promise an undo that would refuse.
TEST(AddCommand, ARunWhoseEndCannotBeRecordedPromisesNoUndo) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  const auto real = os::make_posix_file_system(".");
  FaultyFileSystem faulty(*real);
  faulty.read_only_name("manifest-after.txt");  // the manifest's after part
  const CommandResult r = run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "2"});
  EXPECT_NE(r.err.find("could not record how the run left the files"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("puts them back"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quillet::testing
