// The text file's lines as the note engine and the pre-scan read them:
// where lines end (CR LF, LF, CR), zero bytes, and the cap on a line's
// length. Every case is read
// with several buffer sizes, so that a line end split over two reads of
// the file is read the same way.
#include "notes/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quillet::notes {
namespace {

using namespace std::string_literals;

using Lines = std::vector<std::string>;

// Here file is the exact content put on disk and lines is what the reader must give back, without
// the line ends. An empty list means no line at all, while a list of one empty string means one
// empty line.
struct Case {
  const char* name;
  std::string file;
  Lines lines;
};

// Contents with zero bytes carry the s suffix, because a plain literal turned into a std::string
// would stop at its first zero. Zeros are dropped before line ends are paired, so CR, zero, LF is
// still one end, while LF CR is two ends with an empty line between them.
const Case kCases[] = {
    {"empty file", "", {}},
    {"no line end", "AB", {"AB"}},
    {"cr lf", "AB\r\nCD\r\n", {"AB", "CD"}},
    {"lf", "AB\nCD\nEF\n", {"AB", "CD", "EF"}},
    {"cr", "AB\rCD\r", {"AB", "CD"}},
    {"last line without end", "AB\r\nCD", {"AB", "CD"}},
    {"mixed ends", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
    {"lf cr is two ends", "A\n\rB", {"A", "", "B"}},
    {"cr cr lf", "A\r\r\nB", {"A", "", "B"}},
    {"empty lines", "\r\n\nA\r\n", {"", "", "A"}},
    {"only a line end", "\n", {""}},
    {"zero before a line end", "A\0\r\nB"s, {"A", "B"}},
    {"zero inside cr lf", "A\r\0\nB"s, {"A", "B"}},
    {"zero after a line end", "A\n\0B"s, {"A", "B"}},
    {"zeros inside a line", "A\0B\0\0C"s, {"ABC"}},
    {"zeros after the last line end", "A\r\n\0\0"s, {"A"}},
    {"zeros only", "\0\0\0"s, {}},
    {"high and control bytes stay", "\x01\x7f\xfe\t\r\n", {"\x01\x7f\xfe\t"}},
};

Lines read_all(const std::string& content, std::size_t chunk) {
  testing::TempDir dir;
  testing::write_file(dir.file("t.txt"), content);
  auto fs = paf::make_posix_file_system(dir.str());
  auto file = fs->open("t.txt", paf::OpenMode::read_only);
  TextLineReader reader(*file, chunk);
  Lines out;
  while (!reader.at_end()) {
    auto line = reader.next();
    EXPECT_TRUE(line.has_value());
    // EXPECT_TRUE lets the test run on, so this break keeps an empty result from being
    // dereferenced below.
    if (!line) break;
    EXPECT_FALSE(line->too_long);
    out.push_back(line->bytes);
  }
  // Past the last line, next must give an empty result instead of one more empty line.
  EXPECT_FALSE(reader.next().has_value());
  return out;
}

TEST(TextLines, ReadsLineEndsAsTheEngineDoes) {
  for (const auto& c : kCases) {
    // With 3 bytes a read, "AB\r\nCD\r\n" arrives as "AB\r", "\nCD" and "\r\n", so the first CR LF
    // is split. A read of 65536 holds each case whole.
    for (std::size_t chunk : {1u, 2u, 3u, 65536u}) {
      EXPECT_EQ(read_all(c.file, chunk), c.lines) << c.name << ", chunk " << chunk;
    }
  }
}

TEST(TextLines, CapsALongLineAndGoesOnAfterItsEnd) {
  struct LengthCase {
    std::size_t length;
    bool too_long;
  };
  // The cap is inclusive: a line of exactly kMaxLineBytes is whole, and one byte more marks it
  // too_long, with its bytes cut to the cap.
  const LengthCase cases[] = {
      {kMaxLineBytes - 1, false},
      {kMaxLineBytes, false},
      {kMaxLineBytes + 1, true},
      {3 * kMaxLineBytes, true},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::write_file(dir.file("t.txt"), std::string(c.length, 'x') + "\r\nnext\r\n");
    auto fs = paf::make_posix_file_system(dir.str());
    auto file = fs->open("t.txt", paf::OpenMode::read_only);
    TextLineReader reader(*file, 4096);
    auto first = reader.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->too_long, c.too_long) << c.length;
    EXPECT_EQ(first->bytes.size(), std::min(c.length, kMaxLineBytes)) << c.length;
    // The rest of a long line must be skipped up to its end. Otherwise its remaining x bytes would
    // come back here in place of "next".
    auto second = reader.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->bytes, "next");
    EXPECT_FALSE(second->too_long);
    EXPECT_TRUE(reader.at_end());
  }
}

TEST(TextLines, ZeroBytesDoNotCountTowardTheCap) {
  std::string content;
  // The file is twice the cap in size but holds exactly kMaxLineBytes bytes other than zero, so
  // counting the zeros would mark the line too_long.
  for (std::size_t i = 0; i < kMaxLineBytes; ++i) content += "y\0"s;
  testing::TempDir dir;
  testing::write_file(dir.file("t.txt"), content);
  auto fs = paf::make_posix_file_system(dir.str());
  auto file = fs->open("t.txt", paf::OpenMode::read_only);
  TextLineReader reader(*file);
  auto line = reader.next();
  ASSERT_TRUE(line.has_value());
  EXPECT_FALSE(line->too_long);
  EXPECT_EQ(line->bytes, std::string(kMaxLineBytes, 'y'));
}

}  // namespace
}  // namespace quillet::notes
