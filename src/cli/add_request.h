// A run of `quillet add` as its command line names it, and what `quillet
// resume` hands the run that finishes one cut short: the locks it has held
// since its decision, the individuals still to do in the run's order, and
// the texts as the run recorded them, so that nothing is read by a name of
// its own and nobody else can write between the decision and the run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_folders.h"
#include "cli/arguments.h"
#include "cli/command_io.h"
#include "notes/database_gate.h"
#include "notes/text_decoder.h"
#include "notes/text_source.h"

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
  notes::TextEncoding encoding = notes::TextEncoding::automatic;
};

struct ResumedRun {
  // Held since the decision, with the database's locks, until the run ends.
  notes::DatabaseGate& gate;
  // The RINs still to do, in the cut-short run's order, a RIN it took more
  // than once included (the screens' lists repeat a RIN).
  std::vector<std::uint32_t> rins;
  // Each individual's text as recorded; `own_texts`: each has its own.
  std::function<std::unique_ptr<notes::TextSource>()> texts;
  bool own_texts = false;
  // The run as the manifest and the record name it.
  std::string described;
};

// The run of `a` (with `resumed`, the one that finishes a run cut short:
// its messages speak as quillet resume, and a stop offers quillet resume
// again). Returns the exit status.
int run_add(const AddRequest& a, CommandIo& io, const ResumedRun* resumed);

}  // namespace quillet::cli
