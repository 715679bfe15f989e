/*
 * Closes the slots in turn, remembering the first exception and dropping later ones.
 */
#include <exception>

#include "state/step.h"

namespace quillet::state {

void OpenFiles::close_all() {
  std::exception_ptr first;
  for (auto* slot : {&indiv, &names, &text, &marriages}) {
    if (!*slot) continue;
    try {
      (*slot)->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    // Reached after a failed close too, so a repeated call skips this slot.
    slot->reset();
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace quillet::state
