// Keys as the screens see them: one byte for a key with a character code,
// or a zero byte followed by the PC scan code for a key without one
// (arrows, function keys, Home, End, ...). A character beyond ASCII typed
// on a UTF-8 terminal is its UTF-8 bytes (key_decoder.h); single-key
// prompts take it as any other key.
#pragma once

#include <cstdint>
#include <string>

namespace quillet::console {

using Key = std::string;

inline constexpr char kEnter = '\r';
inline constexpr char kBackspace = '\b';
inline constexpr char kEscape = 0x1b;

// PC scan codes of the keys that have no character code.
namespace scan {
inline constexpr std::uint8_t kF1 = 0x3b;  // F1..F10 are 0x3b..0x44
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4b;
inline constexpr std::uint8_t kRight = 0x4d;
inline constexpr std::uint8_t kEnd = 0x4f;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan

inline Key char_key(char c) { return Key(1, c); }
inline Key scan_key(std::uint8_t code) { return Key{'\0', static_cast<char>(code)}; }
inline bool is_scan_key(const Key& k) { return k.size() == 2 && k[0] == '\0'; }

// A key as the target choice and the confirmations compare it: letters
// a-z become A-Z; every other byte, and so every key without a character
// code, stays as it is.
inline Key upper_cased(Key key) {
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace quillet::console
