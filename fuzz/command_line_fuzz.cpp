// Fuzzes what the command-line tool makes of text from outside: a name
// printed escaped holds no control character and escapes to itself again,
// a name quoted for the shell is printable too, a --rins list gives RINs
// from 1 to 65535, each once, with the repeats among them, sorted; and the
// input's lines, taken as a command line, are split by every command of
// the table either into options it takes and operands that split again
// into the same, or refused in one line that points to the command's help.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "fuzz_check.h"
#include "os/file_system.h"
#include "unicode/printable.h"

namespace {

using quillet::fuzz::check;

void check_printing(std::string_view text) {
  const std::string shown = quillet::unicode::printable(text);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte >= 0x20 && byte != 0x7F, "a control byte printed");
  }
  check(quillet::unicode::printable(shown) == shown, "escaping twice changed the text");
  const std::string quoted = quillet::unicode::shell_quoted(text);
  check(quillet::unicode::printable(quoted) == quoted, "a quoted word that is not printable");
}

void check_rin_list(std::string_view text) {
  std::string why;
  const auto list = quillet::cli::parse_rin_list_strictly(text, why);
  if (!list) {
    check(!why.empty(), "a list refused without a reason");
    return;
  }
  const std::set<std::uint32_t> once(list->rins.begin(), list->rins.end());
  check(once.size() == list->rins.size(), "a RIN given twice");
  check(!list->rins.empty() && *once.begin() >= 1 && *once.rbegin() <= 65535,
        "a RIN outside 1 to 65535");
  check(std::is_sorted(list->repeated.begin(), list->repeated.end()), "repeats not sorted");
  for (const std::uint32_t r : list->repeated) {
    check(once.count(r) == 1, "a repeat that is no RIN of the list");
  }
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// The options of `line` written back as "--name=VALUE" or "--name", then
// "--" and the operands: what splits into `line` again.
std::vector<std::string> written_back(const quillet::cli::CommandLine& line,
                                      const quillet::cli::Command& command) {
  std::vector<std::string> args;
  for (const auto& [name, value] : line.options) {
    const quillet::cli::KnownOption* known = nullptr;
    for (const quillet::cli::KnownOption& o : command.options) {
      if (o.name == name) known = &o;
    }
    check(known != nullptr, "an option the command does not take, or not by its name");
    check(!known->value.empty() || value.empty(), "a value for an option that takes none");
    args.push_back(known->value.empty() ? name : name + "=" + value);
  }
  args.emplace_back("--");
  args.insert(args.end(), line.operands.begin(), line.operands.end());
  return args;
}

void check_command_line(const std::vector<std::string>& args, quillet::os::FileSystem& fs) {
  for (const quillet::cli::Command& command : quillet::cli::command_table()) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    quillet::cli::CommandIo io{out, err, in, fs};
    const auto line = quillet::cli::parse_command_line(command, args, io);
    check(out.str().empty(), "a command line's mistake on standard output");
    if (!line) {
      const std::string told = err.str();
      const std::string word(command.word);
      check(told.starts_with("quillet " + word + ": "), "a mistake told without the command");
      check(told.ends_with("; see quillet " + word + " --help\n"), "a mistake without the help");
      check(told.find('\n') == told.size() - 1, "a mistake told in more than one line");
      continue;
    }
    check(err.str().empty(), "a command line taken with a complaint");
    check(line->operands.size() + line->options.size() <= args.size(), "more taken than given");
    std::string why;
    const auto again =
        quillet::cli::split_command_line(written_back(*line, command), command.options, why);
    check(again && again->options == line->options && again->operands == line->operands,
          "a command line that does not split into itself again");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_printing(text);
  // Long lists of wide ranges only cost time.
  if (size <= 64) check_rin_list(text);
  // Made once: no command line reaches its files.
  static const std::unique_ptr<quillet::os::FileSystem> fs =
      quillet::os::make_posix_file_system(".");
  const std::vector<std::string> args = lines_of(text);
  if (args.size() <= 32) check_command_line(args, *fs);
  return 0;
}
