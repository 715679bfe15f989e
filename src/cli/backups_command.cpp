// `quillet backups DIR`: the backup folders in DIR/quillet-backups/,
// oldest first, one line each: its ID (the folder's name, as quillet log
// names the run), when its run started, the bytes it holds, whether it is
// complete, and whether it has been undone, then the run. Reads only.
#include <algorithm>
#include <ostream>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/display_text.h"
#include "cli/internal/read_snapshot.h"
#include "os/file_error.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "backups";

std::string state_text(const backup::BackupFolder& f) {
  using State = backup::BackupFolder::State;
  switch (f.state) {
    case State::complete: return "complete";
    case State::half_made: return "half-made";
    case State::damaged: return "damaged";
    case State::foreign: return "not ours";
  }
  return "";
}

using Row = std::vector<std::string>;

Row row_of(os::Directory& top, const backup::BackupFolder& f) {
  const bool ours = f.state != backup::BackupFolder::State::foreign;
  return {unicode::printable(f.name),
          unicode::printable(f.manifest ? f.manifest->started : "-"),
          ours ? std::to_string(backup::bytes_held(top, f)) : "-",
          state_text(f),
          f.parsed.undone ? "undone" : "-",
          unicode::printable(f.manifest ? f.manifest->run : "-")};
}

// The rows in columns two blanks apart, the last one (the run) as it is.
void print_rows(CommandIo& io, const std::vector<Row>& rows) {
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const Row& row : rows) {
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
      io.out << row[i] << std::string(widths[i] - row[i].size() + 2, ' ');
    }
    io.out << row.back() << '\n';
  }
}

}  // namespace

int backups_command(const CommandLine& line, CommandIo& io) {
  try {
    const std::optional<BackupsRead> read = read_backups(io, kWord, line.operands.front());
    if (!read) return kExitFailed;
    if (read->folders.empty()) {
      io.out << "No backups in " << unicode::printable(backup::backups_dir(read->paths.data_dir))
             << ".\n";
      return kExitSound;
    }
    std::vector<Row> rows = {{"ID", "STARTED", "BYTES", "STATE", "UNDONE", "RUN"}};
    for (const backup::BackupFolder& f : read->folders) rows.push_back(row_of(*read->place.top, f));
    print_rows(io, rows);
  } catch (const backup::UntrustedBackups& e) {
    complain(io, kWord, e.message());
    return kExitFailed;
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }
  return kExitSound;
}

}  // namespace quillet::cli
