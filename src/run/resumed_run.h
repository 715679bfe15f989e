// What `quillet resume` hands the run that finishes one cut short, as a
// typed request to the same run that `quillet add` makes: the locks it has
// held since its decision, the individuals still to do in the run's
// order, and the texts as the run recorded them, so that nothing is read
// by a name of its own and nobody else can write between the decision and
// the run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notes/database_gate.h"
#include "notes/text_source.h"

namespace quillet::run {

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

}  // namespace quillet::run
