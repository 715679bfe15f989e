// `quillet add --dry-run`: the run worked out and shown, never made. The
// database is locked only while it is read (so that no other program's
// half-done writes are read), and what is shown goes out once it is let
// go (held_output.h); it is surveyed as a run surveys it, and each
// individual's turn is planned by the engine's own planner on the files as
// the turns before it would leave them; no backup is made and nothing is
// written. The exit status is the one the run would have.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "cli/arguments.h"
#include "cli/command_io.h"
#include "notes/text_source.h"

namespace quillet::cli {

struct DryRun {
  const DatabasePaths& paths;
  std::string dir;  // as typed, for messages
  std::span<const std::uint32_t> rins;
  notes::TextSource& texts;                       // the run's own source of each individual's text
  std::function<std::string(std::uint32_t)> who;  // "RIN 12  SMITH, John"
};

// Prints each individual's turn and returns the run's exit status.
// Throws os::FileError when a file cannot be read.
int dry_run(CommandIo& io, std::string_view word, const DryRun& run);

}  // namespace quillet::cli
