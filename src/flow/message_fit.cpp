/*
 * Fits a subject and the reason after it to the screen's width, then draws them. fit_message
 * settles what text goes on which row, and put_fitted adds position and colour without cutting
 * anything further. Widths are byte counts, so text must already be in the screen's code page.
 */
#include "flow/internal/message_fit.h"

#include <algorithm>

#include "console/grid.h"

namespace quillet::flow {
namespace {

// Fewer cells than this tell nothing of a path: the reason then moves to
// the row below rather than squeeze it further.
constexpr std::size_t kLeastSubject = 16;
constexpr std::string_view kDots = "...";

}  // namespace

std::string cut_middle(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  // With no room for the dots and a character beside them, the plain head is returned.
  if (room <= kDots.size()) return std::string(text.substr(0, room));
  const std::size_t keep = room - kDots.size();
  const std::size_t head = keep / 2;
  // The odd cell goes to the tail: a room of 16 keeps 13 characters, 6 in front and 7 behind.
  const std::size_t tail = keep - head;
  return std::string(text.substr(0, head)) + std::string(kDots) +
         std::string(text.substr(text.size() - tail));
}

FittedMessage fit_message(std::string_view subject, std::string_view rest) {
  const auto cols = static_cast<std::size_t>(console::kCols);
  if (subject.size() + rest.size() <= cols) return {std::string(subject), std::string(rest), {}};
  // A reason of up to 64 cells leaves the subject its 16; one of 11 cells leaves it 69.
  if (rest.size() + kLeastSubject <= cols) {
    return {cut_middle(subject, cols - rest.size()), std::string(rest), {}};
  }
  const std::size_t start = rest.find_first_not_of(' ');
  // A reason of blanks alone gives an empty row below, which put_fitted does not draw.
  const std::string_view reason = start == std::string_view::npos ? "" : rest.substr(start);
  return {cut_middle(subject, cols), {}, cut_middle(reason, cols)};
}

void put_fitted(console::Console& con, int row, int col, const FittedMessage& m, bool rest_bright) {
  auto start = [&](std::size_t cells) {
    // 70 cells asked for at column 22 start at column 11 and end at 80.
    return std::max(1, std::min(col, console::kCols + 1 - static_cast<int>(cells)));
  };
  con.place_cursor(row, start(m.subject.size() + m.rest.size()));
  con.set_colours(console::kBrightWhite, console::kBlack);
  con.put_text(m.subject);
  if (!rest_bright) con.set_colours(console::kWhite, console::kBlack);
  con.put_text(m.rest);
  if (!m.below.empty()) {
    con.set_colours(console::kBrightWhite, console::kBlack);
    con.place_cursor(row + 1, start(m.below.size()));
    con.put_text(m.below);
  }
  con.set_colours(console::kWhite, console::kBlack);
}

}  // namespace quillet::flow
