/*
 * Reads a recorded text one line ahead of the caller. open() picks the text and fetches its first
 * line, and each next() hands out the line held in ahead_ and fetches another. at_end() can thus
 * answer without reading.
 */
#include "run/recorded_text.h"

#include <algorithm>
#include <cerrno>

#include "os/file_error.h"

namespace quillet::run {

RecordedTextSource::RecordedTextSource(std::shared_ptr<os::File> record, std::string path,
                                       const backup::RunOutline& outline,
                                       std::vector<std::uint32_t> rins,
                                       std::vector<std::uint32_t> text_of)
    : record_(std::move(record)),
      path_(std::move(path)),
      outline_(outline),
      rins_(std::move(rins)),
      text_of_(std::move(text_of)) {}

void RecordedTextSource::open(notes::Rin rin) {
  std::size_t t = 0;
  // With no RINs given, everyone gets text 0.
  if (!rins_.empty()) {
    const auto it = std::find(rins_.begin(), rins_.end(), static_cast<std::uint32_t>(rin));
    if (it == rins_.end()) {
      throw os::FileError(os::FileOp::read, path_, EINVAL,
                          "the run's record holds no text for RIN " + std::to_string(rin));
    }
    t = text_of_.at(static_cast<std::size_t>(it - rins_.begin()));
  }
  lines_.emplace(*record_, outline_.text_at.at(t));
  // Cleared here because read_ahead() leaves it alone when it finds a line.
  limit_line_ = false;
  read_ahead();
}

void RecordedTextSource::read_ahead() {
  std::string line;
  if (lines_->next(line)) {
    ahead_ = std::move(line);
    return;
  }
  ahead_.reset();
  // Asked only once the lines have run out.
  limit_line_ = lines_->past_limit();
}

bool RecordedTextSource::at_end() { return !ahead_ && !limit_line_; }

std::optional<notes::TextLine> RecordedTextSource::next() {
  if (ahead_) {
    notes::TextLine line{std::move(*ahead_), false};
    read_ahead();
    return line;
  }
  if (!limit_line_) return std::nullopt;
  // Cleared so that the extra line comes once.
  limit_line_ = false;
  return notes::TextLine{};  // the line over the limit
}

}  // namespace quillet::run
