// Reading a run's record a line at a time: each part's seal is summed as
// its lines go by, and a line that has no place in its part ends the
// record at the part before it, as the seal or the part's order would.
#include "backup/record/run_record_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "backup/manifest.h"
#include "backup/record/internal/one_line.h"
#include "backup/record/internal/run_record_format.h"
#include "backup/sha256.h"
#include "os/file_error.h"
#include "paf/individual_file.h"

namespace quillet::backup {
namespace {

bool starts(std::string_view line, std::string_view key, std::string_view& rest) {
  if (!line.starts_with(key)) return false;
  rest = line.substr(key.size());
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_hex(std::string_view hex) {
  return hex.size() % 2 == 0 &&
         std::all_of(hex.begin(), hex.end(), [](char c) { return hex_digit(c) >= 0; });
}

// The bytes of hexadecimal digits that is_hex accepted, appended to `out`.
void append_bytes(std::string_view hex, std::string& out) {
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out += static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1]));
  }
}

// The words of a line, split at single blanks.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> w;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    w.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return w;
}

template <typename T>
bool number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

// Calls `each` for each word of `text`, split at single blanks, without
// holding them; false as soon as it does.
template <typename Each>
bool each_word(std::string_view text, const Each& each) {
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    if (!each(text.substr(0, blank))) return false;
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return true;
}

// No run visits more individuals than a database holds: a longer list is
// no run's, and is not made (a range of four thousand million RINs).
constexpr std::size_t kMostPositions = paf::kMostIndividuals;

bool parse_rins(std::string_view text, std::vector<std::uint32_t>& rins) {
  return each_word(text, [&](std::string_view w) {
    const std::size_t dash = w.find('-');
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (!number(w.substr(0, dash), from)) return false;
    to = from;
    if (dash != std::string_view::npos && (!number(w.substr(dash + 1), to) || to <= from)) {
      return false;
    }
    if (std::uint64_t{to} - from + 1 > kMostPositions - rins.size()) return false;
    for (std::uint64_t r = from; r <= to; ++r) rins.push_back(static_cast<std::uint32_t>(r));
    return true;
  });
}

bool parse_numbers(std::string_view text, std::vector<std::uint32_t>& out) {
  return each_word(text, [&](std::string_view w) {
    std::uint32_t n = 0;
    if (!number(w, n) || out.size() == kMostPositions) return false;
    out.push_back(n);
    return true;
  });
}

// A start's lines after its title, one at a time, keeping of each text
// only where its lines begin: each "text:" line of a start of own texts
// begins a text whose lines and limit follow.
class StartReader {
 public:
  // `first_line_at`: where the line after the title begins.
  StartReader(bool own, std::uint64_t first_line_at) : own_(own) {
    if (!own) s_.text_at.push_back(first_line_at);
  }

  // False when the line has no place here; `next_at` is where the line
  // after it begins.
  bool take(std::string_view line, std::uint64_t next_at) {
    std::string_view rest;
    if (starts(line, "run: ", rest)) {
      // Written on one line with no control character (one_line.h): one
      // that holds any was written by no run of this program's.
      if (rest != one_line(std::string(rest))) return false;
      s_.run = rest;
      return true;
    }
    if (own_ && line == "text:") return begin_text(next_at);
    if (starts(line, "line: ", rest)) return in_text() && !limit_seen_ && is_hex(rest);
    if (starts(line, "limit: ", rest)) return take_limit(rest);
    if (starts(line, "rins: ", rest))
      return !std::exchange(rins_seen_, true) && parse_rins(rest, s_.rins);
    if (own_ && starts(line, "texts: ", rest)) {
      return rins_seen_ && !std::exchange(texts_seen_, true) && parse_numbers(rest, s_.text_of);
    }
    return false;
  }

  // The start, when it is whole: for own texts, every position naming a
  // text that is there.
  std::optional<RunOutline> finish() {
    if (!limit_seen_ || !rins_seen_) return std::nullopt;
    if (!own_) return std::move(s_);
    const auto missing = [&](std::uint32_t t) { return t >= s_.text_at.size(); };
    if (!texts_seen_ || s_.rins.empty() || s_.text_of.size() != s_.rins.size() ||
        std::any_of(s_.text_of.begin(), s_.text_of.end(), missing)) {
      return std::nullopt;
    }
    return std::move(s_);
  }

 private:
  bool in_text() const { return !own_ || !s_.text_at.empty(); }
  bool begin_text(std::uint64_t at) {
    if (rins_seen_ || (!s_.text_at.empty() && !limit_seen_)) return false;
    s_.text_at.push_back(at);
    limit_seen_ = false;
    return true;
  }
  bool take_limit(std::string_view rest) {
    if (!in_text() || limit_seen_ || (rest != "yes" && rest != "no")) return false;
    limit_seen_ = true;
    return true;
  }

  bool own_;
  RunOutline s_;
  bool limit_seen_ = false;
  bool rins_seen_ = false;
  bool texts_seen_ = false;
};

std::optional<RecordedTurn> parse_turn(std::string_view rest) {
  const std::vector<std::string_view> w = words(rest);
  RecordedTurn t;
  if (w.size() < 5 || !number(w[0], t.position) || !number(w[1], t.rin) ||
      !number(w[2], t.next_free_before) || !number(w[3], t.next_free_after) ||
      t.next_free_after < t.next_free_before) {
    return std::nullopt;
  }
  RecordedLink& l = t.link;
  std::uint32_t pointer = 0;
  if (w[4] == "pointer" && w.size() == 8 && number(w[5], l.record) && number(w[6], pointer) &&
      number(w[7], pointer)) {
    l.kind = RecordedLink::Kind::notes_pointer;
    l.before = w[6];
    l.after = w[7];
    return t;
  }
  if (w[4] != "chain" || w.size() != 10 || !number(w[5], l.record) || !number(w[6], l.count) ||
      (l.count != 1 && l.count != 2) || w[7].size() != kSumDigits || w[8].size() != kSumDigits) {
    return std::nullopt;
  }
  l.kind = RecordedLink::Kind::chain_end;
  l.before = w[7];
  l.after = w[8];
  if (w[9] == "-") return t;
  std::string_view others = w[9];
  while (!others.empty()) {
    const std::size_t comma = others.find(',');
    std::uint32_t r = 0;
    if (!number(others.substr(0, comma), r)) return std::nullopt;
    l.others.push_back(r);
    if (comma == std::string_view::npos) break;
    others.remove_prefix(comma + 1);
  }
  return t;
}

// A group's lines one at a time, in order: its turns after every turn
// before it (`last`, the position of the last one, if any),
// each at its own place in the run and taking the blocks after the one
// before it. Its turns are kept only when asked for.
class GroupReader {
 public:
  GroupReader(const std::vector<std::uint32_t>& rins, std::optional<std::uint32_t> last,
              bool keep_turns)
      : rins_(rins), last_(last), keep_(keep_turns) {}

  bool take(std::string_view line) {
    std::string_view rest;
    if (!begun_) {
      begun_ = true;
      return starts(line, "group: ", rest) && take_head(rest);
    }
    std::optional<RecordedTurn> t;
    if (!starts(line, "turn: ", rest) || !(t = parse_turn(rest))) return false;
    if ((last_ && t->position <= *last_) || t->position >= rins_.size() ||
        rins_[t->position] != t->rin || !rins_in_group_.insert(t->rin).second ||
        t->next_free_before != next_free_) {
      return false;
    }
    last_ = t->position;
    next_free_ = t->next_free_after;
    if (keep_) g_.turns.push_back(std::move(*t));
    return true;
  }

  bool whole() const { return begun_; }
  RecordedGroup& group() { return g_; }
  std::uint32_t group_number() const { return g_.number; }
  // The position of the last turn of the groups so far.
  std::optional<std::uint32_t> last() const { return last_; }

 private:
  // "<number> <header> <next free> <length>", or without the number in a
  // record of an older version.
  bool take_head(std::string_view rest) {
    std::vector<std::string_view> w = words(rest);
    if (w.size() == 4) {
      if (!number(w[0], g_.number) || g_.number == 0) return false;
      w.erase(w.begin());
    }
    if (w.size() != 3 || !is_hex(w[0]) || w[0].size() != 2 * g_.header_before.size() ||
        !number(w[1], g_.next_free_before) || !number(w[2], g_.length_before)) {
      return false;
    }
    std::string header;
    append_bytes(w[0], header);
    std::copy(header.begin(), header.end(), g_.header_before.begin());
    next_free_ = g_.next_free_before;
    return true;
  }

  const std::vector<std::uint32_t>& rins_;
  std::optional<std::uint32_t> last_;
  bool keep_;
  bool begun_ = false;
  RecordedGroup g_;
  std::uint64_t next_free_ = 0;
  std::unordered_set<std::uint32_t> rins_in_group_;
};

// A part's seal: the digest of its lines, summed as they go by.
class PartSum {
 public:
  void add(std::string_view line) {
    sum_.update({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
    static constexpr std::uint8_t kNewline = '\n';
    sum_.update({&kNewline, 1});
  }
  // Whether `sum` seals the lines added; spends it.
  bool seals(std::string_view sum) {
    return sum == to_hex(std::exchange(sum_, Sha256()).finish()).substr(0, kSumDigits);
  }

 private:
  Sha256 sum_;
};

// A part after the start: a group, or the run's end.
struct LaterPart {
  enum class Kind { unknown, group, finished, stopped };
  Kind kind = Kind::unknown;
  std::optional<GroupReader> group;
  std::uint32_t stopped_at = 0;
  std::optional<std::uint32_t> groups;  // an end: the count of groups it names

  void reset() {
    kind = Kind::unknown;
    group.reset();
    stopped_at = 0;
    groups.reset();
  }

  // "stopped: <position>", and the count of groups unless of an older
  // version.
  bool take_stopped(std::string_view rest, const RunOutline& o) {
    const std::vector<std::string_view> w = words(rest);
    if (w.empty() || w.size() > 2 || !number(w[0], stopped_at) || stopped_at > o.rins.size()) {
      return false;
    }
    return w.size() == 1 || number(w[1], groups.emplace());
  }

  bool take(std::string_view line, const RunOutline& o, std::optional<std::uint32_t> last) {
    std::string_view rest;
    switch (kind) {
      case Kind::unknown:
        if (line == "finished") {
          kind = Kind::finished;
          return true;
        }
        if (starts(line, "finished: ", rest)) {
          kind = Kind::finished;
          return number(rest, groups.emplace());
        }
        if (starts(line, "stopped: ", rest)) {
          kind = Kind::stopped;
          return take_stopped(rest, o);
        }
        kind = Kind::group;
        group.emplace(o.rins, last, false);
        return group->take(line);
      case Kind::group: return group->take(line);
      default: return false;  // an end is one line
    }
  }
};

os::FileError changed(os::File& file) {
  return {os::FileOp::read, file.path(), EIO, "the run record changed while it was read"};
}

}  // namespace

namespace {

// The record's lines one at a time: its start, then its groups and end.
class OutlineReader {
 public:
  // False when the record ends before the part of `line`; `next_at` is
  // where the line after it begins.
  bool take(std::string_view line, std::uint64_t next_at) {
    sum_.add(line);
    if (r_) return later_.take(line, *r_, last_);
    if (!start_) {
      if (line != kTitle && line != kOwnTextsTitle) return false;
      start_.emplace(line == kOwnTextsTitle, next_at);
      return true;
    }
    return start_->take(line, next_at);
  }

  // The seal of a part that ends at `next_at`; false when the record
  // ends there (the part is not whole, or it is the run's end).
  bool seal(std::string_view sum, std::uint64_t next_at) {
    if (!sum_.seals(sum) || !close_part(next_at)) return false;
    r_->whole_bytes = next_at;
    part_from_ = next_at;
    later_.reset();
    return r_->end == RunEnd::open;
  }

  std::optional<RunOutline> outline() { return std::move(r_); }
  // What shows that parts were lost (empty: nothing).
  const std::string& damage() const { return damage_; }

 private:
  bool close_part(std::uint64_t next_at) {
    if (!r_) return start_ && (r_ = start_->finish());
    switch (later_.kind) {
      case LaterPart::Kind::group:
        if (!numbered_as_it_stands(later_.group->group_number())) return false;
        r_->group_at.push_back(part_from_);
        r_->groups_end = next_at;
        last_ = later_.group->last();
        return true;
      case LaterPart::Kind::finished:
      case LaterPart::Kind::stopped:
        if (!counts_the_groups(later_.groups)) return false;
        r_->end = later_.kind == LaterPart::Kind::finished ? RunEnd::finished : RunEnd::stopped;
        r_->stopped_at = later_.stopped_at;
        return true;
      default: return false;  // a part without lines
    }
  }

  // Whether the parts name their numbers as the first one after the start
  // does: all, or (a record of an older version) none.
  bool alike(bool numbered) {
    if (!numbering_) {
      numbering_ = numbered;
      r_->numbered = numbered;
    }
    if (*numbering_ == numbered) return true;
    damage_ = "some of its parts are numbered and some are not";
    return false;
  }

  bool numbered_as_it_stands(std::uint32_t number) {
    if (!alike(number != 0)) return false;
    const std::size_t before = r_->groups();
    if (number == 0 || number == before + 1) return true;
    damage_ = before == 0 ? "its first group is numbered " + std::to_string(number)
                          : "its group " + std::to_string(number) + " comes after group " +
                                std::to_string(before);
    return false;
  }

  bool counts_the_groups(std::optional<std::uint32_t> named) {
    if (!alike(named.has_value())) return false;
    if (!named || *named == r_->groups()) return true;
    damage_ = "its end says that the run recorded " + std::to_string(*named) +
              " groups, and it holds " + std::to_string(r_->groups());
    return false;
  }

  std::optional<RunOutline> r_;
  std::optional<StartReader> start_;
  LaterPart later_;
  std::optional<std::uint32_t> last_;  // the position of the last turn so far
  PartSum sum_;
  std::uint64_t part_from_ = 0;
  std::optional<bool> numbering_;  // whether the parts name their numbers
  std::string damage_;
};

}  // namespace

std::optional<RunOutline> read_run_outline(os::File& file) {
  RecordLines lines(file, 0);
  OutlineReader reader;
  // A record headed by its backup's manifest (manifest.h) begins at its
  // title; the manifest's lines are no part of it.
  std::optional<std::string_view> line = lines.next();
  if (line && *line == kManifestTitle) {
    while ((line = lines.next()) && *line != kTitle && *line != kOwnTextsTitle) {
    }
  }
  // A line cut short ends no part: the record ends before it.
  for (; line; line = lines.next()) {
    std::string_view sum;
    const bool on =
        starts(*line, kSum, sum) ? reader.seal(sum, lines.at()) : reader.take(*line, lines.at());
    if (!on) break;
  }
  if (!reader.damage().empty()) throw DamagedRunRecord(file.path(), reader.damage());
  return reader.outline();
}

DamagedRunRecord::DamagedRunRecord(const std::string& path, const std::string& what)
    : os::FileError(os::FileOp::read, path, 0, "the run record is damaged: " + what),
      message_(path + " is damaged: " + what + ", so parts of it were lost") {}

RecordedGroup read_recorded_group(os::File& file, const RunOutline& o, std::size_t g) {
  const std::uint64_t to = g + 1 < o.groups() ? o.group_at[g + 1] : o.groups_end;
  RecordLines lines(file, o.group_at.at(g), to);
  GroupReader group(o.rins, std::nullopt, true);
  PartSum sum;
  for (;;) {
    const std::optional<std::string_view> line = lines.next();
    if (!line) throw changed(file);
    std::string_view seal;
    if (starts(*line, kSum, seal)) {
      if (!sum.seals(seal) || !group.whole() || lines.at() != to) throw changed(file);
      return std::move(group.group());
    }
    sum.add(*line);
    if (!group.take(*line)) throw changed(file);
  }
}

RecordedTextLines::RecordedTextLines(os::File& file, std::uint64_t at)
    : file_(file), lines_(file, at) {}

bool RecordedTextLines::next(std::string& out) {
  for (;;) {
    const std::optional<std::string_view> line = lines_.next();
    if (!line) throw changed(file_);
    std::string_view rest;
    if (starts(*line, "line: ", rest)) {
      if (!is_hex(rest)) throw changed(file_);
      append_bytes(rest, out);
      return true;
    }
    if (starts(*line, "limit: ", rest) && (rest == "yes" || rest == "no")) {
      past_limit_ = rest == "yes";
      return false;
    }
    // A start may hold its description and its RINs among a text's lines.
    if (!starts(*line, "run: ", rest) && !starts(*line, "rins: ", rest)) throw changed(file_);
  }
}

RecordedText read_recorded_text(os::File& file, const RunOutline& o, std::size_t t) {
  RecordedTextLines lines(file, o.text_at.at(t));
  RecordedText text;
  for (std::string line; lines.next(line); line.clear()) text.lines.push_back(line);
  text.past_limit = lines.past_limit();
  return text;
}

namespace {

// A record held whole, read as a file.
class BytesFile : public os::File {
 public:
  explicit BytesFile(const std::string& bytes) : bytes_(bytes) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }
  void write_at(std::uint64_t, std::span<const std::uint8_t>) override {
    throw os::FileError(os::FileOp::write, path(), EBADF);
  }
  std::uint64_t length() override { return bytes_.size(); }
  void sync() override {}
  void close() override {}
  const std::string& path() const override {
    static const std::string kPath = "the run record";
    return kPath;
  }

 private:
  const std::string& bytes_;
};

}  // namespace

std::optional<RunRecord> parse_run_record(const std::string& text) {
  BytesFile file(text);
  const std::optional<RunOutline> o = read_run_outline(file);
  if (!o) return std::nullopt;
  RunRecord r;
  r.start.run = o->run;
  r.start.rins = o->rins;
  if (o->own_texts()) {
    for (std::size_t t = 0; t < o->text_at.size(); ++t) {
      r.start.texts.push_back(read_recorded_text(file, *o, t));
    }
    r.start.text_of = o->text_of;
  } else {
    RecordedText one = read_recorded_text(file, *o, 0);
    r.start.lines = std::move(one.lines);
    r.start.past_limit = one.past_limit;
  }
  for (std::size_t g = 0; g < o->groups(); ++g)
    r.groups.push_back(read_recorded_group(file, *o, g));
  r.end = o->end;
  r.stopped_at = o->stopped_at;
  r.numbered = o->numbered;
  r.whole_bytes = o->whole_bytes;
  return r;
}

RecordedTextBytes::RecordedTextBytes(os::File& file, std::uint64_t text_at)
    : file_(file), text_at_(text_at) {
  restart();
  while (decode_next()) length_ += line_.size();
  restart();
}

void RecordedTextBytes::restart() {
  lines_.emplace(file_, text_at_);
  line_.clear();
  line_pos_ = 0;
  pos_ = 0;
  ended_ = false;
}

bool RecordedTextBytes::decode_next() {
  line_.clear();
  line_pos_ = 0;
  if (ended_) return false;
  if (lines_->next(line_)) {
    line_ += "\r\n";
    return true;
  }
  ended_ = true;
  if (!lines_->past_limit()) return false;
  line_ = ".\r\n";
  return true;
}

std::size_t RecordedTextBytes::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset < pos_) restart();
  std::size_t n = 0;
  while (n < out.size()) {
    if (line_pos_ == line_.size()) {
      if (!decode_next()) break;
      continue;
    }
    const std::size_t left = line_.size() - line_pos_;
    if (pos_ < offset) {
      const std::size_t skip =
          static_cast<std::size_t>(std::min<std::uint64_t>(offset - pos_, left));
      line_pos_ += skip;
      pos_ += skip;
      continue;
    }
    const std::size_t take = std::min(out.size() - n, left);
    std::memcpy(out.data() + n, line_.data() + line_pos_, take);
    n += take;
    line_pos_ += take;
    pos_ += take;
  }
  return n;
}

}  // namespace quillet::backup
