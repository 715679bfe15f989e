// The program started with standard input, output and error closed: the
// first file it opens must not take one of their places, or its messages
// would be written into the database.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_support.h"
#include "support/temp_dir.h"

extern char** environ;  // not declared by every system's headers

namespace quillet::testing {
namespace {

// Runs the program in `cwd` with descriptors 0, 1 and 2 closed; its exit
// status, or -1 when it did not exit.
int run_with_nothing_open(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> words = {QUILLET_PROGRAM_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ClosedDescriptors, AddWritesNoMessageIntoTheDatabase) {
  const std::vector<std::vector<std::string>> runs = {
      {"add", ".", "SAMPLE.TXT", "--rin", "1", "--yes"},
      {"add", ".", "SAMPLE.TXT", "--all", "--yes"},
      {"add", ".", "--map", "MAP.CSV", "--yes"},
  };
  for (const std::vector<std::string>& args : runs) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(make_demo(dir.str()));
    write_file(dir.file("MAP.CSV"), "1,SAMPLE.TXT\n2,SAMPLE.TXT\n");
    const std::string indiv = read_file(dir.file("INDIV2.DAT"));
    const std::string notes = read_file(dir.file("NOTES2.DAT"));

    // What it printed reached no reader: the run is done, but its status
    // says that its results were lost.
    EXPECT_EQ(run_with_nothing_open(args, dir.str()), 2) << args[3];
    const std::string after = read_file(dir.file("INDIV2.DAT"));
    ASSERT_EQ(after.size(), indiv.size()) << args[3];
    // Compared as truths: the files are binary and long.
    EXPECT_TRUE(after.substr(0, 2 * 92) == indiv.substr(0, 2 * 92))
        << args[3] << ": the header and RIN 1's record (whose notes it had) are as they were";
    EXPECT_FALSE(read_file(dir.file("NOTES2.DAT")) == notes) << args[3] << ": the text was added";

    const ProgramRun shown = run_quillet({"notes", ".", "1"}, dir.str());
    EXPECT_EQ(shown.out.substr(0, 19), "RIN 1  SMITH, John\n") << args[3];
    const ProgramRun undone = run_quillet({"undo", "."}, dir.str());
    EXPECT_EQ(undone.status, 0) << args[3] << ": " << undone.err;
    EXPECT_TRUE(read_file(dir.file("INDIV2.DAT")) == indiv) << args[3];
    EXPECT_TRUE(read_file(dir.file("NOTES2.DAT")) == notes) << args[3];
  }
}

}  // namespace
}  // namespace quillet::testing
