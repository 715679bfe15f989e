// Turns the bytes a terminal sends for key presses into the keys the
// screens read (console/key.h): one byte for a key with a character code,
// a zero byte and the PC scan code for arrows, function keys and the
// editing block. It is a pure state machine over the input bytes, so every
// terminal's sequences can be checked without a terminal.
//
// What comes out:
//  * Enter arrives as "\r" whether the terminal sends CR, LF or CR LF (a LF
//    or NUL right after a CR belongs to the same Enter and is dropped);
//  * Backspace and DEL both arrive as "\b"; other control keys as their
//    control codes; Ctrl-@ (a NUL byte) as the PC's 0, 3;
//  * the escape sequences of xterm, VT100/VT220, rxvt and the Linux console
//    for arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F12 (modifiers are
//    ignored: Ctrl-Up is Up); other complete sequences are dropped;
//  * with UTF-8 input, a character beyond ASCII as its UTF-8 bytes, a key
//    of two to four bytes whose first is 0xC2 or more (never a zero byte,
//    so never taken for a key without a character code): a line entry
//    keeps it as typed for a path or turns it into code page 437 for a
//    name (console.h); without UTF-8, bytes 128-255 as typed, one a key;
//  * Esc alone, once the caller has waited in vain for more (flush()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace quillet::console {

class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Takes one input byte; keys it completes are appended to `out`.
  void feed(std::uint8_t byte, std::vector<Key>& out);

  // True while the bytes held could still grow into a longer key (an Esc,
  // part of an escape sequence, part of a UTF-8 character). The caller then
  // waits a short while for more input and calls flush() if none comes.
  bool pending() const { return state_ != State::ground; }

  // No more input came: an Esc held alone is the Esc key, an unfinished
  // escape sequence is Esc followed by its bytes as typed, a partial UTF-8
  // character is dropped.
  void flush(std::vector<Key>& out);

 private:
  enum class State { ground, escape, csi, linux_fkey, ss3, discard, utf8 };

  // One byte in each state.
  void ground(std::uint8_t byte, std::vector<Key>& out);
  void escape(std::uint8_t byte, std::vector<Key>& out);
  void csi(std::uint8_t byte, std::vector<Key>& out);
  void ss3(std::uint8_t byte, std::vector<Key>& out);
  void utf8_continuation(std::uint8_t byte, std::vector<Key>& out);
  void finish_csi(std::uint8_t final, std::vector<Key>& out);
  void finish_ss3(std::uint8_t final, std::vector<Key>& out);
  void finish_utf8(std::vector<Key>& out);
  void reset() {
    state_ = State::ground;
    held_.clear();
  }

  bool utf8_;
  State state_ = State::ground;
  std::string held_;  // bytes of the sequence after its Esc, or of a UTF-8 character
  int utf8_left_ = 0;
  bool after_cr_ = false;
};

// Decodes a whole burst of input and then flushes: the keys that `bytes`
// gives when nothing follows them.
std::vector<Key> decode_keys(std::string_view bytes, bool utf8 = true);

}  // namespace quillet::console
