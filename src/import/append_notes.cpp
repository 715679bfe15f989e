// Not built yet.
#include "import/import_steps.h"

namespace quillet::import {

Step append_notes(Session&) { return Step::end; }

}  // namespace quillet::import
