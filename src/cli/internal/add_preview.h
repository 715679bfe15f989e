// The preview of `quillet add --dry-run`: for each individual, the lines
// as the run would store them, worked out by the engine's own planner
// (run/plan_only.h), so that the cleaning, the folding and the
// 80-character split of a long line are those of the run itself. Nothing
// here reads or writes a file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notes/append_plan.h"

namespace quillet::cli {

// How a dry run shows a turn that would add the text: the heading `who`
// ("RIN 12  SMITH, John") and what the run would say of it, then each
// stored line indented by two blanks as `quillet notes` shows notes, an
// empty line where the marker stands for one, and, when the text is cut
// at the line limit, a line where the cut falls.
std::string preview_text(std::string_view who, const std::vector<notes::StoredLine>& stored,
                         bool cut);

}  // namespace quillet::cli
