// Messages about a named file or folder on the location screen's rows of
// 80 cells. A long path is shortened in its middle ("/home/...Ashford/")
// so that what follows it, the reason, is never cut; a reason too long to
// share its row with a readable path goes to the row below.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace quillet::flow {

// `text` (code page 437, a cell a byte) in at most `room` cells: whole when
// it fits, else its head and tail around "...".
std::string cut_middle(std::string_view text, std::size_t room);

struct FittedMessage {
  std::string subject;  // the path part, shortened as needed
  std::string rest;     // what follows it on the same row
  std::string below;    // the reason when it needs a row of its own
};

// `subject` followed by `rest` on one row of 80 cells where that can be
// done showing at least a few cells of the subject; else the subject on
// its row and `rest` (without its leading blanks) on the next.
FittedMessage fit_message(std::string_view subject, std::string_view rest);

// Draws `m` from row `row`: at column `col`, or as far left as the row
// needs; the subject in bright white, the rest bright or white as asked,
// the row below (when used) in bright white. Leaves the colours white.
void put_fitted(console::Console& con, int row, int col, const FittedMessage& m, bool rest_bright);

}  // namespace quillet::flow
