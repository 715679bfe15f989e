/*
 * Runs command-line programs without a terminal and works out which note lines a text should
 * leave, for tests to compare with. start_quillet only starts a process with its descriptors set
 * up; run_to waits for it and reads the files back, and the public run functions choose the
 * program and where standard output goes. make_demo spawns its tool by itself with the test's own
 * descriptors. appended_lines runs no process: it splits the text, folds it and places the empty
 * lines.
 */
#include "e2e/run_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

extern char** environ;  // not declared by every system's headers

namespace quillet::testing {

// Columns count from 1: at(3, "AB") gives two blanks and then AB. A col of 0 would turn into a
// huge length.
std::string at(int col, std::string_view text) {
  return std::string(col - 1, ' ') + std::string(text);
}

// The ASSERT macros return from this function only, so a caller that must stop has to check for a
// fatal failure itself.
void make_demo(const std::string& dir) {
  std::string program = QUILLET_MAKE_DEMO;
  std::string target = dir;
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0) << program;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " failed on " << dir;
}

pid_t start_quillet(const std::vector<std::string>& args, const std::string& cwd,
                    const std::string& out, const std::string& err, const std::string& program) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out.empty()) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Added after the opens, so relative names in `out` and `err` are taken from the caller's
  // directory and not from `cwd`.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. On success the caller has to wait for
  // the process.
  return rc == 0 ? pid : -1;
}

namespace {

// Runs the program with standard output to `out`; `captured` says whether
// that is a file of ours to read back.
ProgramRun run_to(const std::vector<std::string>& args, const std::string& cwd,
                  const std::string& out, bool captured,
                  const std::string& program = QUILLET_PROGRAM_PATH) {
  TempDir capture;
  const std::string err = capture.file("err");
  ProgramRun run;
  const pid_t pid = start_quillet(args, cwd, out, err, program);
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << QUILLET_PROGRAM_PATH;
    return run;
  }
  int status = 0;
  // A program ended by a signal fails here too, and run.status stays -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    ADD_FAILURE() << QUILLET_PROGRAM_PATH << " did not exit";
    return run;
  }
  run.status = WEXITSTATUS(status);
  // A device or a closed output has nothing to read back, so run.out stays empty.
  if (captured) run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

}  // namespace

ProgramRun run_quillet(const std::vector<std::string>& args, const std::string& cwd) {
  TempDir capture;
  return run_to(args, cwd, capture.file("out"), true);
}

ProgramRun run_make_demo(const std::vector<std::string>& args, const std::string& cwd) {
  TempDir capture;
  return run_to(args, cwd, capture.file("out"), true, QUILLET_MAKE_DEMO);
}

ProgramRun run_quillet_to(const std::vector<std::string>& args, const std::string& cwd,
                          const std::string& out) {
  return run_to(args, cwd, out, false);
}

// Kept whole: the stored form of a text, rule by rule as the engine keeps it.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
Lines appended_lines(std::string_view text) {
  // Zero bytes go first; then CR LF, LF and CR each end a line.
  std::string bytes;
  // Dropping zero bytes first lets a CR and LF with a zero byte between them count as one line
  // end.
  for (char c : text) {
    if (c != '\0') bytes.push_back(c);
  }
  Lines read;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      read.push_back(line);
      line.clear();
      continue;
    }
    line.push_back(c);
  }
  // Only a last line without a line end is left here; a text that ends in a line end adds no empty
  // line after it.
  if (!line.empty()) read.push_back(line);

  // The UTF-8 characters the texts of these runs use, as the notes hold
  // them; any other byte outside 32-127 is dropped.
  static const std::pair<std::string_view, std::string_view> kFolded[] = {
      {"\u00e9", "e"}, {"\u00e8", "e"},   {"\u00e0", "a"}, {"\u00e7", "c"},  {"\u00f6", "o"},
      {"\u00c5", "A"}, {"\u00df", "ss"},  {"\u0142", "l"}, {"\u201c", "\""}, {"\u201d", "\""},
      {"\u2013", "-"}, {"\u2026", "..."}, {"\u00a0", " "},
  };
  Lines stored;
  // Starts true so that the first stored line gets an empty line before it. "A\n\n\nB" is stored
  // as empty, A, empty, B, and "A\nB" as empty, A, B.
  bool marker = true;
  for (const std::string& raw : read) {
    std::string kept;
    for (std::size_t i = 0; i < raw.size();) {
      bool folded = false;
      for (const auto& [utf8, ascii] : kFolded) {
        if (std::string_view(raw).substr(i, utf8.size()) == utf8) {
          kept += ascii;
          i += utf8.size();
          folded = true;
          break;
        }
      }
      if (folded) continue;
      // One byte is consumed whether kept or not. A character missing from the table loses all its
      // bytes this way, as each is above 127, and tabs go too.
      const auto code = static_cast<unsigned char>(raw[i++]);
      if (code >= 32 && code <= 127) kept.push_back(static_cast<char>(code));
    }
    // Tested after the filtering, so a line of tabs alone counts as empty. Empty lines at the end
    // of the text store nothing, since the marker is written only before a kept line.
    if (kept.empty()) {
      marker = true;
      continue;
    }
    if (marker) stored.emplace_back();
    stored.push_back(kept);
    marker = false;
  }
  return stored;
}

}  // namespace quillet::testing
