#include "e2e/run_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

extern char** environ;  // not declared by every system's headers

namespace quillet::testing {

std::string at(int col, std::string_view text) {
  return std::string(col - 1, ' ') + std::string(text);
}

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

Lines appended_lines(std::string_view text) {
  Lines read;
  std::string line;
  bool after_kept_lf = false;
  bool in_line = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    in_line = true;
    if (byte == 0) continue;
    if (byte == '\r' && !after_kept_lf) {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      read.push_back(line);
      line.clear();
      in_line = false;
      continue;
    }
    after_kept_lf = byte == '\n';
    line.push_back(static_cast<char>(byte));
  }
  if (in_line) read.push_back(line);

  Lines stored;
  bool marker = true;
  for (const std::string& raw : read) {
    std::string kept;
    for (char c : raw) {
      const auto code = static_cast<unsigned char>(c);
      if (code >= 32 && code <= 127) kept.push_back(c);
    }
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
