// quillet add: the bytes it writes are those of the interactive run for
// the same individuals in the same order (one RIN, a list with repeats,
// every individual, a resumed run); its refusals, its exit statuses, the
// confirmation on a terminal and the backup before the first write.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>

#include "cli/command_run.h"
#include "paf/file_error.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"
#include "support/temp_dir.h"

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
      {{"--rins=4,1,2,2-3"},
       "G4,1,2,2-3\rY",
       "RIN 1  SMITH, John: added\nRIN 2  JONES, Mary: added\nRIN 2  JONES, Mary: added\n"
       "RIN 3  BROWN, Ann: added\nRIN 4  SMITH, Anne: added\n"},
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

TEST(AddCommand, RefusesWhatTheScreensRefuseAndWrongCommandLines) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    int status;
    std::string out;
    std::string err;  // a piece of standard error
  } cases[] = {
      {"no target", {}, 2, "", "name one of --rin, --rins and --all"},
      {"two targets", {"--rin", "1", "--all"}, 2, "", "name one of"},
      {"--from without --all", {"--rin", "1", "--from", "2"}, 2, "", "--from goes with --all"},
      {"a RIN past the database", {"--rin", "7"}, 2, "", "RIN 7 is not in"},
      {"a list entry past the database", {"--rins", "2,9"}, 2, "", "RIN 9 is not in"},
      {"a list entry of 0", {"--rins", "2,,3"}, 2, "", "holds an entry that is no RIN"},
      {"an unknown option", {"--rin", "1", "--force"}, 2, "", "unknown option --force"},
  };
  for (const Case& c : cases) {
    CliRun run;
    cli_run(run, c.options);
    EXPECT_EQ(run.result.status, c.status) << c.what;
    EXPECT_EQ(run.result.out, c.out) << c.what;
    EXPECT_NE(run.result.err.find(c.err), std::string::npos) << c.what << ": " << run.result.err;
    EXPECT_FALSE(fs::exists(run.dir.file("quillet-backups"))) << c.what;
  }
}

TEST(AddCommand, RefusesADatabaseThatMayNotBeWritten) {
  const auto real = paf::make_posix_file_system(".");
  struct Case {
    const char* what;
    std::function<void(PafFixture&)> damage;
    bool hold_lock;  // another program holds NOTES2.DAT's lock
    std::string err;
  } cases[] = {
      {"a header that understates", [](PafFixture& db) { db.last_block(1); }, false,
       "NOTES2.DAT is damaged: blocks up to"},
      {"a database in use", [](PafFixture&) {}, true, "is in use by another program"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    PafFixture db = database();
    c.damage(db);
    db.write(dir.str());
    write_file(dir.file("NEW.TXT"), kText);
    const Files before = files_in(dir.str());
    std::unique_ptr<paf::File> holder;
    if (c.hold_lock) {
      holder = real->open(dir.file("NOTES2.DAT"), paf::OpenMode::read_write);
      ASSERT_TRUE(holder->try_lock());
    }
    const CommandResult r = run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--all"});
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(files_in(dir.str()), before) << c.what;
    EXPECT_FALSE(fs::exists(dir.file("quillet-backups"))) << c.what;
  }
}

// A file system on which something happens just before the engine opens
// NOTES2.DAT for the second individual (it is opened for its lock, by the
// note file check, then by the engine for each individual).
class Meddling : public paf::FileSystem {
 public:
  Meddling(paf::FileSystem& real, std::string notes, std::function<void()> act)
      : real_(real), notes_(std::move(notes)), act_(std::move(act)) {}
  std::unique_ptr<paf::File> open(const std::string& path, paf::OpenMode mode) override {
    if (path == notes_ && ++opens_ == 4) act_();
    return real_.open(path, mode);
  }
  void remove(const std::string& path) override { real_.remove(path); }
  paf::Found find(const std::string& path) override { return real_.find(path); }
  void make_directory(const std::string& path, unsigned mode) override {
    real_.make_directory(path, mode);
  }
  std::vector<std::string> list(const std::string& dir) override { return real_.list(dir); }
  void rename(const std::string& from, const std::string& to) override { real_.rename(from, to); }
  void remove_directory(const std::string& path) override { real_.remove_directory(path); }
  void sync_directory(const std::string& path) override { real_.sync_directory(path); }

 private:
  paf::FileSystem& real_;
  std::string notes_;
  std::function<void()> act_;
  int opens_ = 0;
};

TEST(AddCommand, AChangeBySomeoneElseDuringTheRunIsSurveyedAgain) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  const auto real = paf::make_posix_file_system(".");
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

// Ctrl-C, SIGTERM, SIGHUP or a reader that went away (SIGPIPE) stops the
// run between two individuals, in the middle of the group committed
// together, and says where to start again; what was reserved for the
// rest of the group is taken back, so going on from there gives the bytes
// of a run never interrupted.
TEST(AddCommand, AnInterruptedRunSaysWhereToGoOn) {
  CliRun whole;
  cli_run(whole, {"--all"});
  ASSERT_EQ(whole.result.status, 0);

  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    database().write(dir.str());
    write_file(dir.file("NEW.TXT"), kText);
    const auto real = paf::make_posix_file_system(".");
    Meddling interrupting(*real, dir.str() + "/NOTES2.DAT", [sig] { ::raise(sig); });
    const CommandResult r =
        run_cli(interrupting, {"add", dir.str(), dir.file("NEW.TXT"), "--all", "--no-backup"});
    EXPECT_EQ(r.status, 128 + sig);
    EXPECT_EQ(r.out, "RIN 1  SMITH, John: added\nRIN 2  JONES, Mary: added\n");
    EXPECT_NE(
        r.err.find("interrupted; the last RIN whose notes were extended is 2; the next RIN to "
                   "do is 3 (quillet add " +
                   dir.str() + " " + dir.file("NEW.TXT") + " --all --from 3 goes on from there)"),
        std::string::npos)
        << r.err;

    const CommandResult rest =
        run_cli({"add", dir.str(), dir.file("NEW.TXT"), "--all", "--from", "3"});
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(files_in(dir.str()), files_in(whole.dir.str()));
  }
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

TEST(AddCommand, TellsThePrescanWarningsAndRefusesAnEmptyText) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("LONG.TXT"), std::string(81, 'w') + "\r\n" + std::string(20000, 'x'));
  write_file(dir.file("EMPTY.TXT"), "");
  const CommandResult r = run_cli({"add", dir.str(), dir.file("LONG.TXT"), "--rin", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("bytes long; an individual's notes may reach the limit of 704 lines"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("has lines of more than 80 characters"), std::string::npos) << r.err;
  const CommandResult empty = run_cli({"add", dir.str(), dir.file("EMPTY.TXT"), "--rin", "2"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("is empty; there is nothing to add"), std::string::npos) << empty.err;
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
    EXPECT_EQ(notes_of(run.dir.str(), 6), (Lines{"a", "", "AB", "CD", "", std::string(70, 'e')}));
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
    const auto real = paf::make_posix_file_system(".");
    FaultyFileSystem faulty(*real);
    faulty.fail(paf::FileOp::make_directory, 1, EACCES);
    const CommandResult r = run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Permission denied; no backup could be made, so nothing was written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(files_in(dir.str()), before);
  }
}

// A power loss right after the command reports its run done loses
// nothing: the last individual's link, which the engine leaves to the next
// individual's sync, is synced before the end.
TEST(AddCommand, APowerLossAfterTheRunLosesNothing) {
  TempDir dir;
  database().write(dir.str());
  write_file(dir.file("NEW.TXT"), kText);
  const auto real = paf::make_posix_file_system(".");
  FaultyFileSystem faulty(*real);
  faulty.remember_syncs();
  const CommandResult r =
      run_cli(faulty, {"add", dir.str(), dir.file("NEW.TXT"), "--rin", "1", "--no-backup"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Lines> done = all_notes(dir.str());
  faulty.crash();  // every write not synced is gone
  EXPECT_EQ(all_notes(dir.str()), done);
}

}  // namespace
}  // namespace quillet::testing
