// The run record's text: each part is a few lines and a digest of them,
// so that a part a crash cut short, or left with a hole of a write it
// lost, is told from a whole one.
#include "backup/run_record.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <utility>

#include "backup/sha256.h"

namespace quillet::backup {
namespace {

constexpr std::string_view kTitle = "quillet run record";
constexpr std::string_view kOwnTextsTitle = "quillet run record of own texts";
constexpr std::string_view kSum = "sum: ";
// The first 32 of the 64 hexadecimal digits of a SHA-256, that is 128 of its 256 bits. parse_turn
// asks the same length of the digests in a chain link.
constexpr std::size_t kSumDigits = 32;

std::string digest_of(std::string_view text) {
  return to_hex(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
      .substr(0, kSumDigits);
}

// The sum covers every byte of the part, its line ends included, but not the sum line itself.
// parse_run_record hashes the same stretch, so the two must change together.
std::string sealed(std::string part) {
  const std::string sum = digest_of(part);
  part += std::string(kSum) + sum + "\n";
  return part;
}

// Appends the bytes in hex to `to`.
void append_hex(std::string& to, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::size_t at = to.size();
  to.resize(at + bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, a byte from 128 up would be negative and index outside kDigits; the
    // cast keeps it between 0 and 255.
    const auto b = static_cast<unsigned char>(bytes[i]);
    to[at + 2 * i] = kDigits[b >> 4];
    to[at + 2 * i + 1] = kDigits[b & 15];
  }
}

std::string hex_of(std::string_view bytes) {
  std::string s;
  append_hex(s, bytes);
  return s;
}

// Undoes append_hex. Both digits of a pair must be used, so "4g", where from_chars stops after the
// 4, is refused. An empty string gives empty bytes, not a failure: that is how an empty line of a
// text comes back.
std::optional<std::string> bytes_of(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string s;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
    if (ec != std::errc{} || end != hex.data() + i + 2) return std::nullopt;
    s += static_cast<char>(v);
  }
  return s;
}

// The RINs as ranges that run upwards: "1-4 7 7 9".
std::string format_rins(const std::vector<std::uint32_t>& rins) {
  std::string s;
  // For 1 2 3 4 7 7 9 the first pass ends with j at 3 and writes "1-4"; the second 7 is not 7 + 1,
  // so each 7 stands alone. Order and repeats are kept, because a turn's position is an index into
  // this list.
  for (std::size_t i = 0; i < rins.size();) {
    std::size_t j = i;
    while (j + 1 < rins.size() && rins[j + 1] == rins[j] + 1) ++j;
    if (!s.empty()) s += ' ';
    s += std::to_string(rins[i]);
    if (j > i) s += "-" + std::to_string(rins[j]);
    i = j + 1;
  }
  return s;
}

// The words of a line, split at single blanks.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> w;
  // Two blanks in a row give an empty word, which number() refuses. An empty line gives no words
  // at all.
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    w.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return w;
}

// True when the whole word is one decimal number that fits T: "12x" fails because `end` stops at
// the x, and a value too large for T is reported in `ec`.
template <typename T>
bool number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

bool parse_rins(std::string_view text, std::vector<std::uint32_t>& rins) {
  for (const std::string_view w : words(text)) {
    const std::size_t dash = w.find('-');
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (!number(w.substr(0, dash), from)) return false;
    to = from;
    if (dash != std::string_view::npos && (!number(w.substr(dash + 1), to) || to <= from)) {
      return false;
    }
    // The counter has 64 bits so that a range up to 4294967295 ends; a 32-bit one would wrap to 0
    // and never pass `to`.
    for (std::uint64_t r = from; r <= to; ++r) rins.push_back(static_cast<std::uint32_t>(r));
  }
  return true;
}

// `rest` is set on a match alone, and is a view into the line, so it must not outlive the record's
// text.
bool starts(std::string_view line, std::string_view key, std::string_view& rest) {
  if (!line.starts_with(key)) return false;
  rest = line.substr(key.size());
  return true;
}

// The numbers of a line, separated by single blanks.
bool parse_numbers(std::string_view text, std::vector<std::uint32_t>& out) {
  for (const std::string_view w : words(text)) {
    std::uint32_t n = 0;
    if (!number(w, n)) return false;
    out.push_back(n);
  }
  return true;
}

// A start's lines after its title, one at a time: each "text:" line of a
// start of own texts begins a text whose lines and limit follow.
class StartReader {
 public:
  // With own texts there is no text to fill until the first "text:" line, so a "line: " or "limit:
  // " before it is refused. Otherwise everything goes to `one_`.
  explicit StartReader(bool own) : own_(own), text_(own ? nullptr : &one_) {}

  // False when the line has no place here.
  bool take(std::string_view line) {
    std::string_view rest;
    if (starts(line, "run: ", rest)) {
      s_.run = rest;
      return true;
    }
    if (own_ && line == "text:") return begin_text();
    if (starts(line, "line: ", rest)) return take_line(rest);
    if (starts(line, "limit: ", rest)) return take_limit(rest);
    // std::exchange sets the mark and gives back its earlier value, so a second "rins: " line is
    // refused before it can add to the first.
    if (starts(line, "rins: ", rest))
      return !std::exchange(rins_seen_, true) && parse_rins(rest, s_.rins);
    // The numbers are indexes into the texts, one for each position. Whether they fit is left to
    // finish(), when all lines are in.
    if (own_ && starts(line, "texts: ", rest)) {
      return rins_seen_ && !std::exchange(texts_seen_, true) && parse_numbers(rest, s_.text_of);
    }
    return false;
  }

  // The start, when it is whole: for own texts, every position naming a
  // text that is there.
  std::optional<RunStart> finish() {
    // For own texts `limit_seen_` speaks of the last text; begin_text() has already made sure of
    // the ones before it.
    if (!limit_seen_ || !rins_seen_) return std::nullopt;
    if (!own_) {
      s_.lines = std::move(one_.lines);
      s_.past_limit = one_.past_limit;
      return std::move(s_);
    }
    // With two texts the indexes 0 and 1 are there, and 2 is missing.
    const auto missing = [&](std::uint32_t t) { return t >= s_.texts.size(); };
    if (!texts_seen_ || s_.rins.empty() || s_.text_of.size() != s_.rins.size() ||
        std::any_of(s_.text_of.begin(), s_.text_of.end(), missing)) {
      return std::nullopt;
    }
    return std::move(s_);
  }

 private:
  bool begin_text() {
    // A text must be closed by its limit line before the next one begins, and none may follow the
    // RINs.
    if (rins_seen_ || (!s_.texts.empty() && !limit_seen_)) return false;
    text_ = &s_.texts.emplace_back();
    limit_seen_ = false;
    return true;
  }
  bool take_line(std::string_view hex) {
    std::optional<std::string> b = bytes_of(hex);
    // The limit line closes the text, so a line after it is refused. A text with no lines at all
    // is allowed.
    if (!b || !text_ || limit_seen_) return false;
    text_->lines.push_back(std::move(*b));
    return true;
  }
  bool take_limit(std::string_view rest) {
    if (!text_ || limit_seen_ || (rest != "yes" && rest != "no")) return false;
    text_->past_limit = rest == "yes";
    limit_seen_ = true;
    return true;
  }

  bool own_;
  RunStart s_;
  RecordedText one_;
  // Points at `one_` or at the newest element of `s_.texts`. Growing that vector can move its
  // elements, so begin_text() sets the pointer anew each time. A reader must not be copied or
  // moved, since the pointer would still lead into the old one.
  RecordedText* text_;
  bool limit_seen_ = false;
  bool rins_seen_ = false;
  bool texts_seen_ = false;
};

std::optional<RunStart> parse_start(const std::vector<std::string_view>& lines) {
  if (lines.empty() || (lines[0] != kTitle && lines[0] != kOwnTextsTitle)) return std::nullopt;
  // The title picks the form: in a plain record the reader has no place for "text:" or "texts: ".
  StartReader reader(lines[0] == kOwnTextsTitle);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!reader.take(lines[i])) return std::nullopt;
  }
  return reader.finish();
}

// Undoes one "turn: " line of format_group. Words 0 to 3 are the position, the RIN and the next
// free block before and after; word 4 names the kind of link, which fixes the number of words: 8
// for a pointer, 10 for a chain.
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
  // `pointer` just checks that both values are numbers; the link keeps them as text, since
  // decide_resume compares strings. A pointer line that fails here is refused by the "chain" test
  // below.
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
  // The dash stands for an empty list. Without it the line would end in a blank, and words() would
  // find 9 words instead of 10.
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

// A group in order: its turns after every turn before it, each at its
// own place in the run and taking the blocks after the one before it.
std::optional<RecordedGroup> parse_group(const std::vector<std::string_view>& lines,
                                         const RunRecord& so_far) {
  std::string_view rest;
  if (lines.empty() || !starts(lines[0], "group: ", rest)) return std::nullopt;
  const std::vector<std::string_view> w = words(rest);
  RecordedGroup g;
  std::optional<std::string> header;
  // The size must match before the copy below, which could otherwise write past the end of
  // `header_before`.
  if (w.size() != 3 || !(header = bytes_of(w[0])) || header->size() != g.header_before.size() ||
      !number(w[1], g.next_free_before) || !number(w[2], g.length_before)) {
    return std::nullopt;
  }
  std::copy(header->begin(), header->end(), g.header_before.begin());
  // The position of the latest turn in the groups before; a group without turns leaves it as it
  // was. While it is empty, position 0 is still allowed.
  std::optional<std::uint32_t> last;
  for (const RecordedGroup& earlier : so_far.groups) {
    if (!earlier.turns.empty()) last = earlier.turns.back().position;
  }
  std::uint64_t next_free = g.next_free_before;
  std::set<std::uint32_t> rins;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::optional<RecordedTurn> t;
    if (!starts(lines[i], "turn: ", rest) || !(t = parse_turn(rest))) return std::nullopt;
    // The position is checked against the number of RINs before it is used as an index. A RIN may
    // come again in a later group, but not twice in one. Blocks must join up: from a next free
    // block of 40, turns 40 to 42, 42 to 42 and 42 to 45 pass, while one starting at 41 is
    // refused.
    if ((last && t->position <= *last) || t->position >= so_far.start.rins.size() ||
        so_far.start.rins[t->position] != t->rin || !rins.insert(t->rin).second ||
        t->next_free_before != next_free) {
      return std::nullopt;
    }
    last = t->position;
    next_free = t->next_free_after;
    g.turns.push_back(std::move(*t));
  }
  return g;
}

}  // namespace

namespace {

// Lines go out in hex, so no byte of a text, not even a line end, can be taken for the record's
// own layout.
void format_text(std::string& part, const std::vector<std::string>& lines, bool past_limit) {
  for (const std::string& line : lines) {
    part += "line: ";
    append_hex(part, line);
    part += '\n';
  }
  part += std::string("limit: ") + (past_limit ? "yes" : "no") + "\n";
}

// The run is written as it stands, not in hex, so it must hold no line end.
std::string start_head(bool own, const std::string& run) {
  return std::string(own ? kOwnTextsTitle : kTitle) + "\n" + "run: " + run + "\n";
}

std::string rins_line(const std::vector<std::uint32_t>& rins) {
  return "rins: " + format_rins(rins) + "\n";
}

std::string texts_line(const std::vector<std::uint32_t>& text_of) {
  std::string line = "texts:";
  for (const std::uint32_t t : text_of) line += " " + std::to_string(t);
  return line + "\n";
}

std::string text_lines(const RecordedText& t) {
  std::string part = "text:\n";
  format_text(part, t.lines, t.past_limit);
  return part;
}

}  // namespace

std::string format_start(const RunStart& s) {
  const bool own = s.own_texts();
  std::string part = start_head(own, s.run);
  // The texts come before the RINs and the "texts:" line after them, the order StartReader asks
  // for.
  if (!own) format_text(part, s.lines, s.past_limit);
  for (std::size_t i = 0; own && i < s.texts.size(); ++i) part += text_lines(s.texts[i]);
  part += rins_line(s.rins);
  if (own) part += texts_line(s.text_of);
  return sealed(std::move(part));
}

// Builds a start of own texts in pieces. Call add() once for each position in order, take()
// whenever the bytes so far are to be written, and finish() last; the pieces put end to end are
// one sealed part.
OwnTextsStart::OwnTextsStart(const std::string& run) : pending_(start_head(true, run)) {}

void OwnTextsStart::add(const RecordedText& t) {
  // The text's own lines tell it from any other, line breaks and limit
  // included, so their digest is the text's.
  std::string lines = text_lines(t);
  const Digest d = sha256({reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()});
  // The size is taken before the insertion, so a new text gets the next free index: texts A, B, A
  // give 0, 1, 0, and A is written once.
  const auto [at, added] = seen_.try_emplace(d, static_cast<std::uint32_t>(seen_.size()));
  if (added) pending_ += lines;
  text_of_.push_back(at->second);
}

std::string OwnTextsStart::take() {
  // Bytes are hashed as they are handed out and `pending_` is emptied with them, so each counts
  // once. Bytes written around take() would break the sum.
  sum_.update({reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()});
  return std::exchange(pending_, std::string());
}

std::string OwnTextsStart::finish(const std::vector<std::uint32_t>& rins) {
  pending_ += rins_line(rins) + texts_line(text_of_);
  // This take() must come before sum_.finish(), so that the RINs and the indexes are in the
  // digest; the sum line is added after it and not hashed. `rins` needs one entry for each add(),
  // or the start is refused when read back.
  std::string rest = take();
  rest += std::string(kSum) + to_hex(sum_.finish()).substr(0, kSumDigits) + "\n";
  return rest;
}

// Writes the turns as given, without checks; parse_group refuses them on reading when positions or
// blocks are out of order.
std::string format_group(const RecordedGroup& g) {
  const std::string_view header(reinterpret_cast<const char*>(g.header_before.data()),
                                g.header_before.size());
  std::string part = "group: " + hex_of(header) + " " + std::to_string(g.next_free_before) + " " +
                     std::to_string(g.length_before) + "\n";
  for (const RecordedTurn& t : g.turns) {
    part += "turn: " + std::to_string(t.position) + " " + std::to_string(t.rin) + " " +
            std::to_string(t.next_free_before) + " " + std::to_string(t.next_free_after) + " ";
    const RecordedLink& l = t.link;
    if (l.kind == RecordedLink::Kind::notes_pointer) {
      part += "pointer " + std::to_string(l.record) + " " + l.before + " " + l.after + "\n";
      continue;
    }
    part += "chain " + std::to_string(l.record) + " " + std::to_string(l.count) + " " + l.before +
            " " + l.after + " ";
    if (l.others.empty()) part += "-";
    for (std::size_t i = 0; i < l.others.size(); ++i) {
      part += (i ? "," : "") + std::to_string(l.others[i]);
    }
    part += "\n";
  }
  return sealed(std::move(part));
}

// Every value but `finished` is written as a stop, so RunEnd::open must not be passed.
std::string format_end(RunEnd end, std::uint32_t stopped_at) {
  if (end == RunEnd::finished) return sealed("finished\n");
  return sealed("stopped: " + std::to_string(stopped_at) + "\n");
}

// Reads part after part and stops at the first that is cut short, fails its sum or breaks a rule,
// keeping those before it. Null means that not even the start was whole. A finished or stopped
// part ends the loop, and what follows it is not read.
std::optional<RunRecord> parse_run_record(const std::string& text) {
  RunRecord r;
  bool started = false;
  std::vector<std::string_view> lines;
  std::size_t part_from = 0;
  std::size_t at = 0;
  const std::string_view all(text);
  while (r.end == RunEnd::open) {
    const std::size_t newline = all.find('\n', at);
    if (newline == std::string_view::npos) break;  // a line cut short: no part ends there
    const std::string_view line = all.substr(at, newline - at);
    const std::size_t line_from = at;
    at = newline + 1;
    std::string_view sum;
    if (!starts(line, kSum, sum)) {
      lines.push_back(line);
      continue;
    }
    if (sum != digest_of(all.substr(part_from, line_from - part_from))) break;
    if (!started) {
      std::optional<RunStart> s = parse_start(lines);
      if (!s) break;
      r.start = std::move(*s);
      started = true;
    } else if (lines.size() == 1 && lines[0] == "finished") {
      r.end = RunEnd::finished;
    } else if (std::string_view pos; lines.size() == 1 && starts(lines[0], "stopped: ", pos)) {
      // A stop may lie just behind the last position: with 5 RINs, 0 to 5 are allowed.
      if (!number(pos, r.stopped_at) || r.stopped_at > r.start.rins.size()) break;
      r.end = RunEnd::stopped;
    } else {
      std::optional<RecordedGroup> g = parse_group(lines, r);
      if (!g) break;
      r.groups.push_back(std::move(*g));
    }
    lines.clear();
    part_from = at;
    // Moved on here alone, after a part was accepted, so each break above leaves it at the end of
    // the last whole part.
    r.whole_bytes = at;
  }
  if (!started) return std::nullopt;
  return r;
}

// Cut to the same 32 digits as a sum line, the length parse_turn checks for.
std::string link_digest(const std::vector<std::uint8_t>& bytes) {
  return digest_of({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace quillet::backup
