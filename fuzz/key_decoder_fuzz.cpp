// Fuzzes the key decoder two ways. Any bytes at all: every key that comes
// out is one the screens know (a non-zero character, a character beyond
// ASCII as its UTF-8 bytes, or a zero byte and a scan code of the PC's
// keyboard). And keys typed: the input picks a
// series of keys, each is sent as some terminal sends it, and decoding the
// bytes gives back exactly those keys.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/key.h"
#include "console/key_decoder.h"
#include "fuzz_check.h"

namespace {

using quillet::console::Key;
using quillet::fuzz::check;
namespace console = quillet::console;
namespace scan = quillet::console::scan;

struct Sent {
  Key key;
  std::vector<std::string_view> sequences;  // ways terminals send it
};

// The keys without a character code, as xterm, VT220, rxvt and the Linux
// console send them.
const std::vector<Sent>& scan_keys() {
  static const std::vector<Sent> keys = {
      {console::scan_key(scan::kUp), {"\x1b[A", "\x1bOA", "\x1b[1;5A"}},
      {console::scan_key(scan::kDown), {"\x1b[B", "\x1bOB"}},
      {console::scan_key(scan::kRight), {"\x1b[C", "\x1bOC"}},
      {console::scan_key(scan::kLeft), {"\x1b[D", "\x1bOD", "\x1b[d"}},
      {console::scan_key(scan::kHome), {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}},
      {console::scan_key(scan::kEnd), {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}},
      {console::scan_key(scan::kInsert), {"\x1b[2~", "\x1b[2$"}},
      {console::scan_key(scan::kDelete), {"\x1b[3~", "\x1b[3;2~"}},
      {console::scan_key(scan::kPageUp), {"\x1b[5~"}},
      {console::scan_key(scan::kPageDown), {"\x1b[6~"}},
      {console::scan_key(scan::kF1), {"\x1bOP", "\x1b[11~", "\x1b[[A", "\x1b[1;2P"}},
      {console::scan_key(scan::kF10), {"\x1b[21~"}},
      {console::scan_key(scan::kF11), {"\x1b[23~"}},
      {console::scan_key(scan::kF12), {"\x1b[24~"}},
      {console::char_key(console::kEnter), {"\r", "\r\n", "\x1bOM"}},
      {console::char_key(console::kBackspace), {"\x7f", "\b"}},
  };
  return keys;
}

std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return s;
}

void any_bytes_give_known_keys(std::string_view bytes, bool utf8_input) {
  static const std::set<std::uint8_t> known_scan = [] {
    std::set<std::uint8_t> codes = {
        scan::kF11,    scan::kF12,    scan::kHome,       scan::kUp,   scan::kPageUp,
        scan::kLeft,   scan::kRight,  scan::kEnd,        scan::kDown, scan::kPageDown,
        scan::kInsert, scan::kDelete, 0x03 /* Ctrl-@ */, 0x0f /* Shift-Tab */};
    for (std::uint8_t f = scan::kF1; f <= scan::kF10; ++f) codes.insert(f);
    return codes;
  }();
  for (const Key& k : console::decode_keys(bytes, utf8_input)) {
    if (console::is_scan_key(k)) {
      check(known_scan.count(static_cast<std::uint8_t>(k[1])) == 1, "an unknown scan code");
    } else if (k.size() > 1) {
      // A character beyond ASCII, as its UTF-8 bytes.
      check(utf8_input && k.size() <= 4 && static_cast<std::uint8_t>(k[0]) >= 0xc2,
            "a key that is neither a character nor a scan code");
    } else {
      check(k.size() == 1 && k[0] != 0, "an empty key or a lone zero byte");
      check(k[0] != '\n' && k[0] != '\x7f', "Enter or Backspace not in the screens' form");
    }
  }
}

void typed_keys_come_back(const std::uint8_t* data, std::size_t size, bool utf8_input) {
  std::vector<Key> typed;
  std::string sent;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t pick = data[i];
    const std::uint8_t how = data[i + 1];
    if (pick >= 0x20 && pick <= 0x7e) {
      typed.push_back(console::char_key(static_cast<char>(pick)));
      sent += static_cast<char>(pick);
    } else if (pick >= 0x80) {
      // A code page 437 character: its UTF-8 bytes with UTF-8, which show
      // as that character again; else its byte.
      const std::string key =
          utf8_input ? utf8(console::cp437_to_unicode(pick)) : std::string(1, char(pick));
      check(!utf8_input || console::utf8_to_cp437(key) == pick, "a character shows as another");
      typed.push_back(key);
      sent += key;
    } else {
      const Sent& k = scan_keys()[pick % scan_keys().size()];
      typed.push_back(k.key);
      sent += k.sequences[how % k.sequences.size()];
    }
  }
  check(console::decode_keys(sent, utf8_input) == typed, "typed keys do not decode to themselves");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8_input = (data[0] & 1) != 0;
  const bool typed = (data[0] & 2) != 0;
  if (typed) {
    typed_keys_come_back(data + 1, size - 1, utf8_input);
  } else {
    any_bytes_give_known_keys(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1),
                              utf8_input);
  }
  return 0;
}
