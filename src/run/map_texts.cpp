/*
 * Opens one individual's text at a time and hands out its lines. A RIN leads to a place in the
 * map, and the place to the kept text, the recorded text or the file, tried in that order. All
 * three end in text_, from which next() and at_end() read with next_ as their position, so open()
 * must come before them.
 */
#include "run/map_texts.h"

#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>

#include "backup/record/run_record_reader.h"
#include "os/file_error.h"
#include "text/read_text.h"

namespace quillet::run {

std::size_t kept_bytes(const text::RunText& text) {
  std::size_t n = sizeof text;
  // Capacity, not size: it is the memory a kept line holds on to.
  for (const text::RunText::Line& line : text.lines) n += sizeof line + line.text.capacity();
  return n;
}

backup::Digest text_digest(const text::RunText& text) {
  backup::Sha256 sum;
  auto add = [&](std::string_view bytes) {
    sum.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  // A line "ab" goes in as "2:ab", or as "2+ab" when it was cut.
  for (const text::RunText::Line& line : text.lines) {
    // Each line with its length and its mark, so that no two texts sum
    // alike by where their lines end.
    add(std::to_string(line.text.size()) + (line.too_long ? "+" : ":"));
    add(line.text);
  }
  add(text.beyond_limit ? "more" : "end");
  return sum.finish();
}

MapTexts::MapTexts(os::FileSystem& fs, const std::vector<notes::Rin>& rins,
                   const std::vector<std::string>& texts, text::TextEncoding encoding,
                   std::shared_ptr<const CheckedTexts> checked,
                   std::shared_ptr<const RecordedTexts> recorded)
    : fs_(fs),
      encoding_(encoding),
      paths_(texts),
      checked_(std::move(checked)),
      recorded_(std::move(recorded)) {
  for (std::size_t i = 0; i < rins.size() && i < texts.size(); ++i) place_of_[rins[i]] = i;
}

void MapTexts::open(notes::Rin rin) {
  // Closed first, so that an open that throws leaves no text open and at_end() true.
  close();
  const auto it = place_of_.find(rin);
  if (it == place_of_.end()) {
    throw os::FileError(os::FileOp::open, "the text of RIN " + std::to_string(rin), ENOENT);
  }
  const std::size_t place = it->second;
  path_ = paths_[place];
  next_ = 0;
  if (const std::optional<text::RunText>& kept = checked_->kept.at(place)) {
    // Points into checked_, which this object shares and so keeps alive. The other two ways point
    // into read_, which close() empties.
    text_ = &*kept;
    return;
  }
  if (std::optional<text::RunText> recorded = recorded_text(place, rin)) {
    read_ = std::move(recorded);
    text_ = &*read_;
    return;
  }
  auto file = fs_.open(path_, os::OpenMode::read_only);
  text::RunText read = text::read_run_text(*file, encoding_);
  file->close();
  // Not the text the check read (and the run's record holds): no
  // individual is given it.
  if (text_digest(read) != checked_->digests.at(place)) throw TextChanged(path_);
  // Set only once the digest has matched, so a changed text is never handed out.
  read_ = std::move(read);
  text_ = &*read_;
}

std::optional<text::RunText> MapTexts::recorded_text(std::size_t place, notes::Rin rin) const {
  if (!recorded_ || !recorded_->file) return std::nullopt;
  const backup::RunOutline& o = recorded_->start;
  // A record whose RIN at this place differs, or that has no text for the place, is passed over,
  // and open() turns to the file.
  if (place >= o.text_of.size() || o.rins.at(place) != rin) return std::nullopt;
  backup::RecordedText t = backup::read_recorded_text(*recorded_->file, o, o.text_of[place]);
  // The lines as the planner took them, which it takes again as they are.
  text::RunText text;
  for (std::string& line : t.lines) text.lines.push_back({std::move(line), false});
  text.beyond_limit = t.past_limit;
  return text;
}

bool MapTexts::at_end() {
  // Three lines with beyond_limit set make four calls of next(), the last giving an empty line.
  return !text_ || next_ >= text_->lines.size() + (text_->beyond_limit ? 1 : 0);
}

std::optional<notes::TextLine> MapTexts::next() {
  if (at_end()) return std::nullopt;
  const std::size_t at = next_++;
  if (at == text_->lines.size()) return notes::TextLine{};  // the line over the limit
  const text::RunText::Line& line = text_->lines[at];
  return notes::TextLine{line.text, line.too_long};
}

}  // namespace quillet::run
