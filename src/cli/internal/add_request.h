// A run of `quillet add` as its command line names it; `quillet resume`
// adds what it hands the run that finishes one cut short
// (run/resumed_run.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/arguments.h"
#include "cli/command_io.h"
#include "run/resumed_run.h"
#include "text/text_decoder.h"

namespace quillet::cli {

struct AddRequest {
  std::string dir;
  std::string text;
  enum class Target { none, rin, rins, all, map } target = Target::none;
  std::uint32_t rin = 0;
  RinList rins;
  std::string map;
  std::optional<std::uint32_t> from;
  bool yes = false;
  bool backup = true;
  backup::Keep keep;  // how many backups the run's own leaves
  bool dry_run = false;
  text::TextEncoding encoding = text::TextEncoding::automatic;
};

// The run of `a` (with `resumed`, the one that finishes a run cut short:
// its messages speak as quillet resume, and a stop offers quillet resume
// again). Returns the exit status.
int run_add(const AddRequest& a, CommandIo& io, const run::ResumedRun* resumed);

}  // namespace quillet::cli
