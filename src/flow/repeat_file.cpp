/*
 * Turns the carried part of the program state into the bytes of REPEAT.$$$ and back; opening,
 * reading and writing the file are left to the caller. On the way out carried_values feeds
 * encode_repeat_file, on the way back decode_repeat_file feeds restore_carried. The decoder checks
 * the layout, and restore_carried then checks that numbers fit their fields and that the target is
 * known. Encoder and decoder name the items in the same order, so a change to one needs the same
 * change in the other.
 */
#include "flow/repeat_file.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quillet::flow {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Encoder and decoder both call this, so the number of list lines read matches the number written.
// When it gives 0 the list is not written, and its positions come back as 0.
int list_lines(double group_stop_rin) { return group_stop_rin > 0 ? kRinListCapacity : 0; }

// A text a"b is written as "a""b". Commas and line ends need no escape, because Reader::text looks
// for nothing but quotes.
void put_text(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void put_number(std::string& out, double value) {
  // Fixed notation with the fewest digits that read back to the same value:
  // "8", "2.5", never "8.0" or "1e+20".
  char digits[400];
  // The result code is not looked at because the buffer is large enough for any double: the
  // largest has 309 digits in this notation.
  const auto r =
      std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed);
  out.append(digits, r.ptr);
}

// Reads the layout item by item; any departure from it fails the read.
class Reader {
 public:
  // Holds a view, not a copy, so the bytes must outlive the reader.
  explicit Reader(std::string_view bytes) : in_(bytes) {}

  // On failure `out` may hold part of the text, so callers must drop it. Input that ends before
  // the closing quote fails.
  bool text(std::string& out) {
    out.clear();
    if (!take('"')) return false;
    for (;;) {
      if (pos_ == in_.size()) return false;
      const char c = in_[pos_++];
      if (c == '"') {
        // When a second quote follows, take has stepped over it and the push below adds a single
        // one.
        if (!take('"')) return true;  // a lone quote closes the text
      }
      out.push_back(c);
    }
  }

  // Stops in front of the comma or CR without consuming it; the caller must take that with comma
  // or line_end.
  bool number(double& out) {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && in_[pos_] != ',' && in_[pos_] != '\r') ++pos_;
    const std::string_view token = in_.substr(start, pos_ - start);
    // Refuses an empty item and words such as "inf" and "nan", which from_chars would accept.
    // "-inf" gets past this test and is stopped by isfinite below.
    if (token.empty() || !(token[0] == '-' || (token[0] >= '0' && token[0] <= '9'))) return false;
    // from_chars reads '.' as the decimal point whatever locale the
    // terminal set up, rounds correctly and costs no stream: a group run
    // reads 200 numbers back for every individual.
    const char* end = token.data() + token.size();
    const auto r = std::from_chars(token.data(), end, out);
    // Requiring the parse to reach the end refuses an item such as "12x".
    return r.ec == std::errc{} && r.ptr == end && std::isfinite(out);
  }

  bool whole(int& out) {
    double value = 0;
    // The range is tested before the cast, since casting a double that does not fit an int is
    // undefined.
    if (!number(value) || value != std::trunc(value) ||
        std::fabs(value) > std::numeric_limits<int>::max()) {
      return false;
    }
    out = static_cast<int>(value);
    return true;
  }

  bool comma() { return take(','); }
  bool line_end() {
    // Near the end of the input substr gives a shorter piece, which compares unequal, so a cut-off
    // line fails without reading past the end.
    if (in_.substr(pos_, kLineEnd.size()) != kLineEnd) return false;
    pos_ += kLineEnd.size();
    return true;
  }
  bool at_end() const { return pos_ == in_.size(); }

 private:
  bool take(char c) {
    if (pos_ < in_.size() && in_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

// The target as REPEAT.$$$ spells it.
std::string target_text(notes::Target t) {
  switch (t) {
    case notes::Target::single: return "S";
    case notes::Target::group: return "G";
    case notes::Target::all: return "A";
    case notes::Target::none: break;
  }
  return "";
}

// The inverse of target_text; a new target needs a letter in both. No value means an unknown text,
// which differs from the empty text for no target.
std::optional<notes::Target> target_of(std::string_view text) {
  if (text.empty()) return notes::Target::none;
  if (text == "S") return notes::Target::single;
  if (text == "G") return notes::Target::group;
  if (text == "A") return notes::Target::all;
  return std::nullopt;
}

// A carried number that must be a RIN, a position or a count: whole, from
// 0 to the largest 32-bit number.
template <typename T>
bool whole_into(double value, T& out) {
  // Negating the whole condition also refuses NaN, for which each comparison is false. As in
  // Reader::whole, the range must hold before the cast.
  if (!(value >= 0 && value <= std::numeric_limits<T>::max() && value == std::floor(value))) {
    return false;
  }
  out = static_cast<T>(value);
  return true;
}

}  // namespace

CarriedValues carried_values(const ProgramState& st) {
  CarriedValues v;
  v.indiv_path = st.db.indiv;
  v.notes_path = st.db.notes;
  v.text_path = st.text_path;
  v.name_path = st.db.names;
  v.marr_path = st.db.marriages;
  v.data_dir = st.db.data_dir;
  v.current_rin = st.current_rin;
  v.last_rin = st.last_rin;
  v.group_stop_rin = st.group_stop_rin;
  v.group_next = st.group_next;
  for (std::size_t i = 0; i < st.rin_list.size(); ++i) v.rin_list[i] = st.rin_list[i];
  v.target_kind = target_text(st.target);
  v.text_line_count = st.text_line_count;
  v.text_name = st.text_name;
  v.repeat_choice = static_cast<int>(st.repeat_choice);
  return v;
}

bool restore_carried(const CarriedValues& v, ProgramState& st) {
  const std::optional<notes::Target> target = target_of(v.target_kind);
  // The work is done on a copy, so a value refused halfway, say at list position 150, leaves `st`
  // as it was. The copy also brings along the fields that are not carried.
  ProgramState to = st;
  bool whole =
      target.has_value() && whole_into(v.current_rin, to.current_rin) &&
      whole_into(v.last_rin, to.last_rin) && whole_into(v.group_stop_rin, to.group_stop_rin) &&
      whole_into(v.group_next, to.group_next) && whole_into(v.text_line_count, to.text_line_count);
  for (std::size_t i = 0; whole && i < v.rin_list.size(); ++i) {
    whole = whole_into(v.rin_list[i], to.rin_list[i]);
  }
  if (!whole) return false;
  to.db.indiv = v.indiv_path;
  to.db.notes = v.notes_path;
  to.text_path = v.text_path;
  to.db.names = v.name_path;
  to.db.marriages = v.marr_path;
  to.db.data_dir = v.data_dir;
  to.target = *target;
  to.text_name = v.text_name;
  to.repeat_choice = static_cast<state::RepeatChoice>(v.repeat_choice);
  st = std::move(to);
  return true;
}

// Writes the fields without checking them. A value that is not finite would be written as a word
// that the decoder refuses.
std::string encode_repeat_file(const CarriedValues& v) {
  std::string out;
  for (const std::string* text :
       {&v.indiv_path, &v.notes_path, &v.text_path, &v.name_path, &v.marr_path, &v.data_dir}) {
    put_text(out, *text);
    out.push_back(',');
  }
  put_number(out, v.current_rin);
  out.push_back(',');
  put_number(out, v.last_rin);
  out.push_back(',');
  put_number(out, v.group_stop_rin);
  out.push_back(',');
  put_number(out, v.group_next);
  out.append(kLineEnd);

  for (int i = 0; i < list_lines(v.group_stop_rin); ++i) {
    put_number(out, v.rin_list[static_cast<std::size_t>(i)]);
    out.append(kLineEnd);
  }

  put_text(out, v.target_kind);
  out.push_back(',');
  put_number(out, v.text_line_count);
  out.push_back(',');
  put_text(out, v.text_name);
  out.push_back(',');
  put_number(out, v.repeat_choice);
  out.append(kLineEnd);
  return out;
}

// Stops at the first item that does not match and gives nothing, so a partly filled result never
// reaches the caller.
std::optional<CarriedValues> decode_repeat_file(std::string_view bytes) {
  Reader r(bytes);
  CarriedValues v;
  for (std::string* text :
       {&v.indiv_path, &v.notes_path, &v.text_path, &v.name_path, &v.marr_path, &v.data_dir}) {
    if (!r.text(*text) || !r.comma()) return std::nullopt;
  }
  // These numbers must be read before the list, because group_stop_rin tells how many list lines
  // follow.
  if (!r.number(v.current_rin) || !r.comma() || !r.number(v.last_rin) || !r.comma() ||
      !r.number(v.group_stop_rin) || !r.comma() || !r.number(v.group_next) || !r.line_end()) {
    return std::nullopt;
  }

  for (int i = 0; i < list_lines(v.group_stop_rin); ++i) {
    if (!r.number(v.rin_list[static_cast<std::size_t>(i)]) || !r.line_end()) return std::nullopt;
  }

  if (!r.text(v.target_kind) || !r.comma() || !r.number(v.text_line_count) || !r.comma() ||
      !r.text(v.text_name) || !r.comma() || !r.whole(v.repeat_choice) || !r.line_end() ||
      !r.at_end()) {
    return std::nullopt;
  }
  return v;
}

}  // namespace quillet::flow
