// The program as a command-line tool: a command word first runs it
// without a terminal, and an add killed in the middle of a run leaves a
// database that quillet check finds sound.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/run_support.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

extern char** environ;  // not declared by every system's headers

namespace quillet::testing {
namespace {

TEST(CommandLine, ACommandWordRunsTheToolWithoutATerminal) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // a piece of standard error
  } cases[] = {
      {{"notes", ".", "1"}, 0, "RIN 1  SMITH, John\n", ""},
      {{"check", "."}, 0, "Individuals: 50;", ""},
      {{"add", ".", "SAMPLE.TXT", "--rin", "2"}, 0, "RIN 2  ", "quillet undo . puts them back"},
      {{"undo", "."}, 0, "Put back INDIV2.DAT and NOTES2.DAT", ""},
      {{"notes", "--help"}, 0, "Usage: quillet notes", ""},
      {{"resume", "--", "."}, 0, "Nothing to resume in .: ", ""},
      {{"resume", "--bogus"},
       2,
       "",
       "quillet resume: unknown option --bogus; see quillet resume --help\n"},
      {{"frobnicate"}, 2, "", "\"frobnicate\" is not a command"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_quillet(c.args, dir.str());
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no terminal controls in " << c.args[0];
  }
}

// Results that never reached their reader are a failure, and so is a
// mistake in the program's own options, told in one line.
TEST(CommandLine, LostOutputAndUnknownOptionsFail) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
  struct Case {
    std::vector<std::string> args;
    std::string out;  // where standard output goes; closed when empty
    std::string err;  // all of standard error
  } cases[] = {
      {{"notes", "."}, "/dev/full", "quillet: could not write standard output\n"},
      {{"check", "."}, "", "quillet: could not write standard output\n"},
      {{"--help"}, "/dev/full", "quillet: could not write standard output\n"},
      {{"--frobnicate"},
       "/dev/null",
       "quillet: unknown option \"--frobnicate\"; see quillet --help\n"},
      {{"--version", "x"},
       "/dev/null",
       "quillet: --version takes no arguments; see quillet --help\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_quillet_to(c.args, dir.str(), c.out);
    EXPECT_EQ(r.status, 2) << c.args[0] << " > " << c.out;
    EXPECT_EQ(r.err, c.err) << c.args[0] << " > " << c.out;
  }
}

// The demo tool takes --help and a size, and refuses what it cannot take;
// a large demo is a sound database of that size.
TEST(CommandLine, TheDemoToolTakesHelpAndASize) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // all of standard error
  } cases[] = {
      {{"--help"}, 0, "Usage: quillet_make_demo [--people N] DIR\n", ""},
      {{"--people", "0", "d"},
       2,
       "",
       "quillet_make_demo: --people takes a number from 1 to 65535; see quillet_make_demo "
       "--help\n"},
      {{"--size", "3", "d"},
       2,
       "",
       "quillet_make_demo: unknown option --size; see quillet_make_demo --help\n"},
      {{"--people", "2000", "big"}, 0, "Demo database of 2000 individuals", ""},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_make_demo(c.args, dir.str());
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("--help")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("d")));
  const ProgramRun check = run_quillet({"check", "big"}, dir.str());
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("Individuals: 2000; with notes: 655;"), std::string::npos) << check.out;
}

// SIGKILL cannot be held back: wherever it meets the commit, the blocks
// reserved so far are reached by nobody, and nothing is shared or torn;
// quillet resume then gives the text to exactly those who lack it.
TEST(CommandLine, AnAddKilledMidRunLeavesASoundDatabaseThatResumeFinishes) {
  TempDir dir;
  PafFixture db;
  constexpr int kIndividuals = 3000;
  for (int i = 1; i <= kIndividuals; ++i) {
    db.individual("PERSON" + std::to_string(i), "Given").notes({"Person of the parish."});
  }
  db.write(dir.str());
  const std::string text = "Baptised in the parish church.\r\nA second line.\r\n";
  write_file(dir.file("TEXT.TXT"), text);

  const std::string out = dir.file("add.out");
  const pid_t pid =
      start_quillet({"add", dir.str(), dir.file("TEXT.TXT"), "--all"}, dir.str(), out, "/dev/null");
  ASSERT_GE(pid, 0);

  // Some individuals done, so that the kill meets a run under way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_file(out).find("RIN 20 ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run was over before the kill came";

  const ProgramRun check = run_quillet({"check", dir.str()}, dir.str());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("The database is sound."), std::string::npos) << check.out;

  // The text file changed since: resume takes the text as the run had it.
  write_file(dir.file("TEXT.TXT"), "Something else.\r\n");
  const ProgramRun added = run_quillet({"add", dir.str(), "TEXT.TXT", "--rin", "1"}, dir.str());
  EXPECT_NE(added.err.find("was cut short; quillet resume " + dir.str() + " finishes it"),
            std::string::npos)
      << added.err;
  ASSERT_EQ(run_quillet({"undo", dir.str()}, dir.str()).status, 0) << "the warning's run undone";

  const ProgramRun resumed = run_quillet({"resume", dir.str()}, dir.str());
  EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  Lines expected = {"Person of the parish."};
  for (const std::string& line : appended_lines(text)) expected.push_back(line);
  const std::vector<Lines> notes = all_notes(dir.str());
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(kIndividuals));
  for (int i = 0; i < kIndividuals; ++i) {
    ASSERT_EQ(notes[static_cast<std::size_t>(i)], expected) << "RIN " << i + 1;
  }
  const ProgramRun after = run_quillet({"check", dir.str()}, dir.str());
  EXPECT_NE(after.out.find("The database is sound."), std::string::npos) << after.out;
}

// A reader of the output that goes away (quillet add ... | head -1) stops
// the run as SIGTERM does: between two individuals, with what was reserved
// taken back and the backup's record completed, so that undo works; as
// its output was lost, the exit status is 2.
TEST(CommandLine, AnAddWhoseReaderGoesAwayStopsCleanlyAndCanBeUndone) {
  TempDir dir;
  PafFixture db;
  for (int i = 1; i <= 2000; ++i) db.individual("PERSON" + std::to_string(i), "Given");
  db.write(dir.str());
  const std::string indiv = read_file(dir.file("INDIV2.DAT"));
  const std::string notes = read_file(dir.file("NOTES2.DAT"));
  write_file(dir.file("TEXT.TXT"), "Baptised in the parish church.\r\n");

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);  // nobody reads
  std::vector<std::string> words = {QUILLET_PROGRAM_PATH, "add", dir.str(), "TEXT.TXT", "--all"};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.str().c_str());
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << "its output was lost";

  const ProgramRun check = run_quillet({"check", dir.str()}, dir.str());
  EXPECT_NE(check.out.find("The database is sound."), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("reserved"), std::string::npos) << check.out;
  const ProgramRun undo = run_quillet({"undo", dir.str()}, dir.str());
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(read_file(dir.file("INDIV2.DAT")), indiv);
  EXPECT_EQ(read_file(dir.file("NOTES2.DAT")), notes);
}

}  // namespace
}  // namespace quillet::testing
