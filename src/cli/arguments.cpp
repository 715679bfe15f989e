/*
 * Turns command-line words into checked values: RINs, ranges, lists, options with their operands,
 * and database paths. The number parsers build on one another, a list being cut into pieces, each
 * piece read as a range and each end of a range as a RIN, so the limits on a RIN are kept in one
 * place. Parsers signal refusal with an empty result; those that take `why` also fill in the
 * reason, which the caller can pass to refuse_command_line to be printed.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <bitset>
#include <ostream>

#include "paf/data_files.h"
#include "paf/dos_path.h"
#include "unicode/printable.h"

namespace quillet::cli {

bool wants_help(std::span<const std::string> args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

std::optional<std::uint32_t> parse_rin(std::string_view text) {
  // Five digits at most keep `n` below 100000, so the sum cannot overflow before the range is
  // checked. Leading zeros count as digits: "00012" is 12, but "000012" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n < 1 || n > 65535) return std::nullopt;
  return n;
}

namespace {

// Blanks around a piece of a list, and around a range's hyphen, are as
// people type them ("1, 2", "3 - 5") and mean nothing.
std::string_view unblanked(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<RinRange> parse_rin_range(std::string_view text) {
  text = unblanked(text);
  // The split is at the first hyphen. "-3" leaves an empty first half and "3-5-7" leaves "5-7" as
  // the last, and parse_rin refuses both.
  const std::size_t hyphen = text.find('-');
  if (hyphen == std::string_view::npos) {
    const auto rin = parse_rin(text);
    if (!rin) return std::nullopt;
    return RinRange{*rin, *rin};
  }
  const auto first = parse_rin(unblanked(text.substr(0, hyphen)));
  const auto last = parse_rin(unblanked(text.substr(hyphen + 1)));
  if (!first || !last || *first > *last) return std::nullopt;
  return RinRange{*first, *last};
}

std::optional<RinList> parse_rin_list_strictly(std::string_view text, std::string& why) {
  RinList list;
  // One bit per RIN: the list is as long as the RINs it names, never as
  // long as its ranges written out again and again.
  std::bitset<65536> seen;
  // A bit rather than a list, so a RIN named three or more times is still reported once.
  std::bitset<65536> again;
  std::size_t start = 0;
  while (true) {
    // After the last comma find returns npos, which min turns into the text's end; that ends the
    // loop below. An empty text or a trailing comma gives an empty piece, which is refused.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view piece = text.substr(start, comma - start);
    const std::optional<RinRange> range = parse_rin_range(piece);
    if (!range) {
      why = "\"" + std::string(piece) + "\" in the list \"" + std::string(text) + "\" is " +
            (piece.find('-') == std::string_view::npos
                 ? "no RIN (a whole number from 1 to 65535)"
                 : "no range FIRST-LAST of RINs (FIRST not above LAST)");
      return std::nullopt;
    }
    // "5,3-5" gives the RINs 5, 3, 4 and the repeat 5.
    for (std::uint32_t r = range->first; r <= range->last; ++r) {
      if (seen[r]) {
        again[r] = true;
      } else {
        seen[r] = true;
        list.rins.push_back(r);
      }
    }
    if (comma == text.size()) break;
    start = comma + 1;
  }
  // Going through the bits in rising order is what sorts the repeats.
  for (std::uint32_t r = 1; r < again.size(); ++r) {
    if (again[r]) list.repeated.push_back(r);
  }
  return list;
}

namespace {

// The result points into `known`, so it is valid only as long as that array; null when neither a
// name nor an alias matches.
const KnownOption* find_option(std::span<const KnownOption> known, std::string_view name) {
  for (const KnownOption& s : known) {
    if (s.name == name || (!s.alias.empty() && s.alias == name)) return &s;
  }
  return nullptr;
}

}  // namespace

std::optional<CommandLine> split_command_line(std::span<const std::string> args,
                                              std::span<const KnownOption> known,
                                              std::string& why) {
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Tested before "--" is, so a second "--" after the first becomes an operand.
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // Without "=", `equals` is npos and substr takes the whole argument as the name.
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const KnownOption* option = find_option(known, name);
    if (option == nullptr) {
      why = "unknown option " + std::string(name);
      return std::nullopt;
    }
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) {
        why = std::string(option->name) + " takes no value";
        return std::nullopt;
      }
    } else if (equals != std::string::npos) {
      // Only the first "=" separates, so a value may itself contain one; "--name=" gives an empty
      // value.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even with a leading hyphen, and
      // stepping `i` keeps it from being read again as an option or operand.
      value = args[++i];
    } else {
      why = std::string(option->name) + " needs " + std::string(option->value);
      return std::nullopt;
    }
    // Stored under the full name even when the alias was typed, so an alias and its long form
    // together count as given twice. emplace leaves an existing entry alone and reports false.
    if (!line.options.emplace(std::string(option->name), value).second) {
      why = std::string(option->name) + " is given twice";
      return std::nullopt;
    }
  }
  return line;
}

DatabasePaths database_paths(const std::string& dir) {
  DatabasePaths p;
  // As a host path, as the files are opened: the backups and the run's
  // records are found by it too, so that the advice "quillet undo 'dos\'"
  // reaches the folder that "quillet add 'dos\' ..." wrote.
  p.data_dir = dir.empty() ? "./" : paf::host_path(dir);
  // Added only when missing, so "dos" and "dos/" lead to the same paths.
  if (p.data_dir.back() != '/') p.data_dir += '/';
  const paf::DataFilePaths files = paf::data_file_paths(p.data_dir);
  p.indiv = files.indiv;
  p.names = files.names;
  p.marriages = files.marriages;
  p.notes = files.notes;
  return p;
}

void complain(CommandIo& io, std::string_view word, std::string_view message) {
  // Only the message is escaped; `word` is written as it is.
  io.err << "quillet " << word << ": " << unicode::printable(message) << '\n';
}

int refuse_command_line(CommandIo& io, std::string_view word, std::string_view why) {
  complain(io, word, std::string(why) + "; see quillet " + std::string(word) + " --help");
  return kExitFailed;
}

}  // namespace quillet::cli
