#include "console/key_decoder.h"

#include <array>
#include <utility>

#include "console/cp437.h"
#include "unicode/utf8.h"

namespace quillet::console {
namespace {

// Scan codes the PC gives for two keys that key.h has no use for elsewhere.
constexpr std::uint8_t kScanCtrlAt = 0x03;  // Ctrl-@ / Ctrl-2
constexpr std::uint8_t kScanShiftTab = 0x0f;

// Longest escape sequence worth waiting for; anything longer is noise.
constexpr std::size_t kMaxSequence = 32;

std::uint8_t function_key(int n) {  // F1..F12
  if (n <= 10) return static_cast<std::uint8_t>(scan::kF1 + n - 1);
  return n == 11 ? scan::kF11 : scan::kF12;
}

// The scan code of the final byte shared by CSI and SS3 forms (ESC [ A and
// ESC O A are both Up), or 0.
std::uint8_t cursor_key(std::uint8_t final) {
  switch (final) {
    case 'A':
    case 'a': return scan::kUp;
    case 'B':
    case 'b': return scan::kDown;
    case 'C':
    case 'c': return scan::kRight;
    case 'D':
    case 'd': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return function_key(1);
    case 'Q': return function_key(2);
    case 'R': return function_key(3);
    case 'S': return function_key(4);
    default: return 0;
  }
}

// VT220-style ESC [ n ~ keys (also with rxvt's $ ^ @ endings).
std::uint8_t tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4:
    case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(n - 11);
    case 23:
    case 24: return function_key(n - 12);
    default: return 0;
  }
}

// Keypad keys in application mode (ESC O p is 0, and so on).
char keypad_char(std::uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    case 'M': return kEnter;
    default: return 0;
  }
}

bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3f; }
bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2f; }
bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7e; }

// The first number of a parameter string such as "15;2"; -1 when there is
// none, -2 when the sequence is a private one (a report, not a key).
int first_parameter(std::string_view params) {
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return -2;
  int n = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = (n < 0 ? 0 : n) * 10 + (c - '0');
    if (n > 9999) return -2;
  }
  return n;
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, std::vector<Key>& out) {
  const bool follows_cr = after_cr_;
  after_cr_ = false;

  switch (state_) {
    case State::ground:
      if (follows_cr && (byte == '\n' || byte == 0)) return;  // rest of CR LF / CR NUL
      ground(byte, out);
      return;
    case State::escape: escape(byte, out); return;
    case State::csi: csi(byte, out); return;
    case State::linux_fkey:
      reset();
      if (byte >= 'A' && byte <= 'E') {
        out.push_back(scan_key(function_key(byte - 'A' + 1)));
      } else {
        feed(byte, out);
      }
      return;
    case State::ss3: ss3(byte, out); return;
    case State::discard:  // the rest of a runaway sequence, to its final byte
      if (is_parameter(byte) || is_intermediate(byte)) return;
      reset();
      if (!is_final(byte)) feed(byte, out);
      return;
    case State::utf8: utf8_continuation(byte, out); return;
  }
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::csi : State::ss3;
    held_.assign(1, static_cast<char>(byte));
  } else if (byte == kEscape) {
    out.push_back(char_key(kEscape));  // Esc Esc: the first stands alone
  } else {
    // Esc then a key (how many terminals send Alt+key): two keys.
    out.push_back(char_key(kEscape));
    reset();
    ground(byte, out);
  }
}

void KeyDecoder::csi(std::uint8_t byte, std::vector<Key>& out) {
  if (held_ == "[" && byte == '[') {  // Linux console F1-F5: ESC [ [ A..E
    state_ = State::linux_fkey;
    held_.push_back('[');
  } else if (is_parameter(byte) || (is_intermediate(byte) && byte != '$')) {
    held_.push_back(static_cast<char>(byte));
    if (held_.size() > kMaxSequence) state_ = State::discard;
  } else if (is_final(byte) || byte == '$') {
    finish_csi(byte, out);
  } else {
    // A control byte cuts the sequence short: drop it, take the byte.
    reset();
    feed(byte, out);
  }
}

void KeyDecoder::ss3(std::uint8_t byte, std::vector<Key>& out) {
  if (is_parameter(byte)) {
    held_.push_back(static_cast<char>(byte));
    if (held_.size() > kMaxSequence) state_ = State::discard;
  } else if (is_final(byte)) {
    finish_ss3(byte, out);
  } else {
    reset();
    feed(byte, out);
  }
}

void KeyDecoder::utf8_continuation(std::uint8_t byte, std::vector<Key>& out) {
  if ((byte & 0xc0) != 0x80) {  // not a continuation: the character is broken
    reset();
    feed(byte, out);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (--utf8_left_ == 0) finish_utf8(out);
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == kEscape) {
    state_ = State::escape;
    held_.clear();
  } else if (byte == '\r' || byte == '\n') {
    out.push_back(char_key(kEnter));
    after_cr_ = byte == '\r';
  } else if (byte == 0x7f || byte == 0x08) {
    out.push_back(char_key(kBackspace));
  } else if (byte == 0) {
    out.push_back(scan_key(kScanCtrlAt));
  } else if (byte < 0x80 || !utf8_) {
    out.push_back(char_key(static_cast<char>(byte)));
  } else if (const std::size_t length = unicode::utf8_length(byte); length > 1) {
    state_ = State::utf8;
    held_.assign(1, static_cast<char>(byte));
    utf8_left_ = static_cast<int>(length) - 1;
  }
  // Any other byte of 128 and more cannot start a UTF-8 character: dropped.
}

void KeyDecoder::finish_csi(std::uint8_t final, std::vector<Key>& out) {
  const int n = first_parameter(std::string_view(held_).substr(1));
  reset();
  if (n == -2) return;
  std::uint8_t code = 0;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    code = tilde_key(n);
  } else if (final == 'Z') {
    code = kScanShiftTab;
  } else if (final >= 'P' && final <= 'S' && n > 1) {
    return;  // ESC [ row ; col R is a cursor report, not F3
  } else {
    code = cursor_key(final);
  }
  if (code != 0) out.push_back(scan_key(code));
}

void KeyDecoder::finish_ss3(std::uint8_t final, std::vector<Key>& out) {
  reset();
  if (const std::uint8_t code = cursor_key(final); code != 0) {
    out.push_back(scan_key(code));
  } else if (const char c = keypad_char(final); c != 0) {
    out.push_back(char_key(c));
  }
}

void KeyDecoder::finish_utf8(std::vector<Key>& out) {
  Key typed = held_;
  reset();
  if (unicode::decode_utf8(typed).length != typed.size())
    return;  // overlong, a surrogate, too high
  out.push_back(std::move(typed));
}

void KeyDecoder::flush(std::vector<Key>& out) {
  switch (state_) {
    case State::ground: return;
    case State::escape:
      reset();
      out.push_back(char_key(kEscape));
      return;
    case State::csi:
    case State::linux_fkey:
    case State::ss3: {
      const std::string typed = held_;
      reset();
      out.push_back(char_key(kEscape));
      for (char c : typed) ground(static_cast<std::uint8_t>(c), out);
      return;
    }
    case State::discard:
    case State::utf8: reset(); return;
  }
}

std::vector<Key> decode_keys(std::string_view bytes, bool utf8) {
  KeyDecoder decoder(utf8);
  std::vector<Key> keys;
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), keys);
  decoder.flush(keys);
  return keys;
}

}  // namespace quillet::console
