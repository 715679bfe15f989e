// What the end-to-end runs share: a fresh demo database written by the
// build's demo tool, the note lines a text adds as the decoder gives them
// back, a row text placed at a column, and the program run as a
// command-line tool.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/paf_decoder.h"

namespace quillet::testing {

// `text` preceded by blanks so that it starts at column `col`.
std::string at(int col, std::string_view text);

// Writes the demo database and its SAMPLE.TXT into `dir`, as a user trying
// the program gets them. Fails the test (fatally) if the tool fails.
void make_demo(const std::string& dir);

// What the program printed and its exit status, run without a terminal
// (standard input empty, output to files) in `cwd` with `args` after the
// program's name.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};
ProgramRun run_quillet(const std::vector<std::string>& args, const std::string& cwd);
// As run_quillet, with standard output going to `out` instead (a device
// such as /dev/full; closed when empty): `out` of the result stays empty.
ProgramRun run_quillet_to(const std::vector<std::string>& args, const std::string& cwd,
                          const std::string& out);
// As run_quillet, for the demo database tool.
ProgramRun run_make_demo(const std::vector<std::string>& args, const std::string& cwd);
// Starts build/quillet with `args` in `cwd`, standard input from /dev/null
// and its output into the files `out` (standard output closed when it is
// empty) and `err`, without waiting for it; the process id, or -1 when it
// cannot be started.
pid_t start_quillet(const std::vector<std::string>& args, const std::string& cwd,
                    const std::string& out, const std::string& err,
                    const std::string& program = QUILLET_PROGRAM_PATH);

// The lines a text file adds to an individual's notes, as the decoder gives
// them back. Zero bytes vanish; then a line ends at CR LF, LF or CR; the
// UTF-8 letters and signs the runs' texts use are folded to ASCII and
// every other character outside 32-127 is removed. A run of empty lines is
// stored as one marker, which the decoder gives back as one empty line
// before the next stored line, and the first stored line always carries
// that marker. Lines are not split: the callers' texts have no line long
// enough for the engine to split it (see kLongestUnsplit).
Lines appended_lines(std::string_view text);

}  // namespace quillet::testing
