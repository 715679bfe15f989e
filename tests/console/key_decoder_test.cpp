// Key decoding: what the screens receive for the bytes terminals send.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"

namespace quillet::console {
namespace {

using Keys = std::vector<Key>;

// A single byte is all this can hold, so the tables write a key of several UTF-8 bytes as a string
// literal instead.
Key ch(char c) { return char_key(c); }
// For keys that stand for no character, such as the arrows; a NUL byte (Ctrl-@) is expected this
// way too, as sc(0x03).
Key sc(std::uint8_t code) { return scan_key(code); }

// Turns keys into printable text, so that a failed comparison shows the bytes of both sides. The
// brackets keep key boundaries: the one key C3 A9 gives "[195 169 ]", two keys of a byte each give
// "[195 ][169 ]", and no keys give an empty string.
std::string show(const Keys& keys) {
  std::string s;
  for (const Key& k : keys) {
    s += "[";
    // Without the cast, 0xc3 would print as -61 where char is signed.
    for (char c : k) s += std::to_string(static_cast<unsigned char>(c)) + " ";
    s += "]";
  }
  return s;
}

struct Case {
  const char* what;
  // A std::string and not a char pointer, since some rows hold a NUL byte; those rows pass the
  // length, or the text would end at the NUL.
  std::string bytes;
  // Empty when the whole input is dropped.
  Keys keys;
};

// A burst of input followed by silence.
const Case kCases[] = {
    {"letters and digits", "Cc1", {ch('C'), ch('c'), ch('1')}},
    {"Enter as CR", "\r", {ch(kEnter)}},
    {"Enter as LF", "\n", {ch(kEnter)}},
    {"CR LF is one Enter", "\r\n", {ch(kEnter)}},
    {"CR NUL is one Enter", std::string("\r\0", 2), {ch(kEnter)}},
    {"two Enters", "\r\r", {ch(kEnter), ch(kEnter)}},
    {"LF CR is two Enters", "\n\r", {ch(kEnter), ch(kEnter)}},
    {"pasted lines with CR LF", "AB\r\nC\r\n", {ch('A'), ch('B'), ch(kEnter), ch('C'), ch(kEnter)}},
    {"DEL is Backspace", "\x7f", {ch(kBackspace)}},
    {"BS is Backspace", "\b", {ch(kBackspace)}},
    {"Ctrl-A and Tab keep their codes", "\x01\t", {ch('\x01'), ch('\t')}},
    {"Ctrl-@ as on the PC", std::string("\0", 1), {sc(0x03)}},
    {"Esc alone", "\x1b", {ch(kEscape)}},
    {"Esc Esc", "\x1b\x1b", {ch(kEscape), ch(kEscape)}},
    {"Alt+x as Esc then x", "\x1bx", {ch(kEscape), ch('x')}},
    {"Esc then Enter", "\x1b\r", {ch(kEscape), ch(kEnter)}},

    {"arrows, normal mode",
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {sc(scan::kUp), sc(scan::kDown), sc(scan::kRight), sc(scan::kLeft)}},
    {"arrows, application mode",
     "\x1bOA\x1bOB\x1bOC\x1bOD",
     {sc(scan::kUp), sc(scan::kDown), sc(scan::kRight), sc(scan::kLeft)}},
    {"Ctrl-Up is Up", "\x1b[1;5A", {sc(scan::kUp)}},
    {"rxvt Shift-Left is Left", "\x1b[d", {sc(scan::kLeft)}},
    {"Home and End, xterm",
     "\x1b[H\x1b[F\x1bOH\x1bOF",
     {sc(scan::kHome), sc(scan::kEnd), sc(scan::kHome), sc(scan::kEnd)}},
    {"Home and End, VT220 and rxvt",
     "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {sc(scan::kHome), sc(scan::kEnd), sc(scan::kHome), sc(scan::kEnd)}},
    {"Ins Del PgUp PgDn",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {sc(scan::kInsert), sc(scan::kDelete), sc(scan::kPageUp), sc(scan::kPageDown)}},
    {"Shift-Del is Del", "\x1b[3;2~", {sc(scan::kDelete)}},
    {"rxvt Shift-Ins is Ins", "\x1b[2$", {sc(scan::kInsert)}},
    {"F1-F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(0x3b), sc(0x3c), sc(0x3d), sc(0x3e)}},
    {"Shift-F1, xterm", "\x1b[1;2P", {sc(0x3b)}},
    {"F1-F5, VT220 and rxvt",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
     {sc(0x3b), sc(0x3c), sc(0x3d), sc(0x3e), sc(0x3f)}},
    {"F1-F5, Linux console",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {sc(0x3b), sc(0x3c), sc(0x3d), sc(0x3e), sc(0x3f)}},
    {"F6-F10",
     "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {sc(0x40), sc(0x41), sc(0x42), sc(0x43), sc(scan::kF10)}},
    {"F11 and F12", "\x1b[23~\x1b[24~", {sc(scan::kF11), sc(scan::kF12)}},
    {"Shift-Tab", "\x1b[Z", {sc(0x0f)}},
    {"keypad in application mode", "\x1bOq\x1bOk\x1bOM", {ch('1'), ch('+'), ch(kEnter)}},

    {"unknown tilde key is dropped", "\x1b[99~x", {ch('x')}},
    {"paste brackets are dropped", "\x1b[200~ab\x1b[201~", {ch('a'), ch('b')}},
    {"a cursor report is dropped", "\x1b[12;40Ry", {ch('y')}},
    {"a private report is dropped", "\x1b[?1;2cy", {ch('y')}},
    {"a control byte cuts a sequence", "\x1b[1\r", {ch(kEnter)}},
    {"Esc cuts a sequence and starts one", "\x1b[1\x1b[B", {sc(scan::kDown)}},
    {"unfinished sequence, then silence", "\x1b[1;", {ch(kEscape), ch('['), ch('1'), ch(';')}},
    {"Esc [ alone, then silence", "\x1b[", {ch(kEscape), ch('[')}},
    {"runaway sequence is dropped", "\x1b[" + std::string(40, '1') + "~z", {ch('z')}},

    {"UTF-8 characters as typed, one key each",
     "\xc3\xa9\xc3\x91\xe2\x96\x91\xe2\x82\xac\xf0\x9f\x98\x80",
     {"\xc3\xa9", "\xc3\x91", "\xe2\x96\x91", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}},
    {"stray continuation byte dropped",
     "\x80"
     "a",
     {ch('a')}},
    {"overlong form dropped",
     "\xe0\x81\x81"
     "a",
     {ch('a')}},
    {"broken character, next key kept",
     "\xc3"
     "a",
     {ch('a')}},
    {"partial character, then silence", "\xe2\x96", {}},
};

// Each row is decoded on its own, to the end of its silence, so nothing held back carries over:
// ESC [ 1 ; comes out as four keys, while the half character E2 96 gives none.
TEST(KeyDecoder, TurnsTerminalInputIntoPcKeys) {
  for (const Case& c : kCases) {
    EXPECT_EQ(show(decode_keys(c.bytes)), show(c.keys)) << c.what;
  }
}

// With false as second argument each byte is a key of its own: C3 A9, one key in the table above,
// is two here, and 0x82 is kept although it cannot start a UTF-8 character.
TEST(KeyDecoder, EightBitInputAsTypedWithoutUtf8) {
  EXPECT_EQ(show(decode_keys("\x82\xc3\xa9", false)), show({ch('\x82'), ch('\xc3'), ch('\xa9')}));
}

// The caller waits for the rest of a key only while the decoder says so.
TEST(KeyDecoder, PendingWhileAKeyIsIncomplete) {
  struct Step {
    char byte;
    bool pending;
    std::size_t keys;  // keys out so far
  };
  // The five bytes of ESC [ 1 5 ~ stay pending until the tilde makes them one key, and C3 waits
  // for A9. The letter is out at once. The last Esc could still begin a sequence, so the count
  // stays at 3.
  const Step steps[] = {
      {'\x1b', true, 0}, {'[', true, 0},     {'1', true, 0},  {'5', true, 0},    {'~', false, 1},
      {'\xc3', true, 1}, {'\xa9', false, 2}, {'a', false, 3}, {'\x1b', true, 3},
  };
  KeyDecoder d;
  Keys out;
  for (const Step& s : steps) {
    // Keys are added to those already in out, which is why the expected counts run on from step to
    // step.
    d.feed(static_cast<std::uint8_t>(s.byte), out);
    EXPECT_EQ(d.pending(), s.pending) << "after byte " << int(static_cast<unsigned char>(s.byte));
    EXPECT_EQ(out.size(), s.keys) << "after byte " << int(static_cast<unsigned char>(s.byte));
  }
  // Stands for the silence after the input: the Esc held back becomes the fourth key.
  d.flush(out);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(show(out), show({sc(0x3f), "\xc3\xa9", ch('a'), ch(kEscape)}));
}

// A sequence split over two reads is one key as long as the rest comes
// before the caller gives up waiting.
TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  Keys out;
  // No flush between the two reads: it would give out Esc and [ as keys of their own, and the B
  // would then be a plain letter.
  for (char c : std::string("\x1b[")) d.feed(static_cast<std::uint8_t>(c), out);
  EXPECT_TRUE(out.empty());
  d.feed('B', out);
  EXPECT_EQ(show(out), show({sc(scan::kDown)}));
}

TEST(Cp437, EveryHighByteRoundTrips) {
  // An int, as an eight-bit counter could never reach 256 to end the loop.
  for (int b = 128; b < 256; ++b) {
    const char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
    // Getting every byte back also proves that no two high bytes share a character; 0x82, for one,
    // goes to U+00E9 and returns.
    EXPECT_EQ(unicode_to_cp437_high(cp), b) << b;
    EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(std::string(1, static_cast<char>(b)))), b) << b;
  }
  // Zero lies outside 128 to 255, so it cannot be mistaken for a converted byte.
  EXPECT_EQ(unicode_to_cp437_high(U'\u20ac'), 0);  // euro sign: not in the set
  EXPECT_EQ(utf8_to_cp437("\xe2\x82\xac"), 0);
  EXPECT_EQ(utf8_to_cp437("\xc3"), 0);  // not a whole character
}

TEST(Cp437, TypedTextAsTheGridShowsIt) {
  // One byte comes out for each whole character, so text keeps one cell per character: the second
  // row goes from 7 bytes to 5, and the third from 8 to 3, with one question mark each for the
  // three-byte and the four-byte character.
  const std::pair<std::string, std::string> cases[] = {
      {"paf/w1", "paf/w1"},
      {"d\xc3\xa4t\xc3\xa4/", "d\x84t\x84/"},
      {"\xe2\x82\xac\xf0\x9f\x98\x80x", "??x"},  // no code page 437 form
      {"\x84\xff", "\x84\xff"},                  // not UTF-8: bytes as they are
  };
  for (const auto& [typed, shown] : cases) EXPECT_EQ(typed_to_cp437(typed), shown) << typed;
}

}  // namespace
}  // namespace quillet::console
