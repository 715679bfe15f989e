// Import steps not built yet end the program at once.
#include "import/import_steps.h"

namespace quillet::import {

Step append_notes(Session&) { return Step::end; }
void check_notes_file(Session&) {}

}  // namespace quillet::import
