/*
 * Closes both lock files and clears the path and survey; the stamps and survey count stay.
 */
#include "state/database_guard.h"

#include "paf/file_error.h"

namespace quillet::state {

void DatabaseGuard::release() {
  for (auto* slot : {&indiv, &notes}) {
    if (!*slot) continue;
    try {
      (*slot)->close();
    } catch (const paf::FileError&) {
    }
    slot->reset();
  }
  indiv_path.clear();
  survey.reset();
}

}  // namespace quillet::state
