// Not built yet.
#include "import/import_steps.h"

namespace quillet::import {

void check_notes_file(Session&) {}

}  // namespace quillet::import
