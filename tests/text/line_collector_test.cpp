// The line end rules of a decoded text, and the limits of what is kept.
#include "text/line_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/not_text_file.h"

namespace quillet::text {
namespace {

std::vector<std::string> lines_of(const std::u32string& text, RunText& out) {
  LineCollector lines(out, "TEXT.TXT");
  for (char32_t c : text) lines.put(c);
  std::vector<std::string> got;
  for (const auto& line : out.lines) got.push_back(line.text);
  return got;
}

TEST(LineCollector, EndsLinesAsTextFilesDo) {
  const std::pair<std::u32string, std::vector<std::string>> cases[] = {
      {U"", {}},
      {U"a", {"a"}},
      {U"a\r\nb\r\n", {"a", "b"}},
      {U"a\nb\rc", {"a", "b", "c"}},
      {U"a\n\rb", {"a", "", "b"}},  // a CR after a lone LF is a line end of its own
      {U"a\r\r\nb", {"a", "", "b"}},
      {U"\r\n", {""}},
      {{0, U'a', 0, U'\r', 0, U'\n', U'b', 0}, {"a", "b"}},  // U+0000 is not there at all
      {U"\u00e9\u2026", {"\xc3\xa9\xe2\x80\xa6"}},
  };
  for (const auto& [text, want] : cases) {
    RunText out;
    EXPECT_EQ(lines_of(text, out), want);
  }
}

TEST(LineCollector, KeepsTheLinesOfTheLimitAndMarksWhatIsCut) {
  RunText out;
  std::u32string text;
  for (std::size_t i = 0; i < kTextLineLimit; ++i) text += U"x\r\n";
  lines_of(text, out);
  EXPECT_EQ(out.lines.size(), kTextLineLimit);
  EXPECT_FALSE(out.beyond_limit);  // the last line end begins no line
  RunText more;
  lines_of(text + U"y", more);
  EXPECT_TRUE(more.beyond_limit);

  RunText cut;
  lines_of(std::u32string(kMaxLineBytes, U'a') + U"\u00e9b\r\nc", cut);
  ASSERT_EQ(cut.lines.size(), 2u);
  EXPECT_EQ(cut.lines[0].text, std::string(kMaxLineBytes, 'a'));
  EXPECT_TRUE(cut.lines[0].too_long);
  EXPECT_FALSE(cut.lines[1].too_long);
}

// What the collector kept, whole.
std::vector<std::pair<std::string, bool>> kept(const RunText& out) {
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& line : out.lines) got.emplace_back(line.text, line.too_long);
  got.emplace_back(out.beyond_limit ? "beyond" : "", false);
  return got;
}

TEST(LineCollector, TakesARunOfAsciiAsItsCharactersOneByOne) {
  std::string limit;
  for (std::size_t i = 0; i < kTextLineLimit; ++i) limit += "x\n";
  const std::string texts[] = {
      "ab\r\ncd\ref\n\rgh",
      std::string("a\0b\r\0\nc\0", 8),
      std::string(kMaxLineBytes - 2, 'a') + "bcd\r\nef",
      limit + "yz",
  };
  for (const std::string& text : texts) {
    RunText one_by_one;
    {
      LineCollector lines(one_by_one, "TEXT.TXT");
      for (char c : text) lines.put(static_cast<unsigned char>(c));
    }
    // Cut in two at every point near the line ends and the limits.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      if (cut > 40 && cut + 40 < text.size() && cut % 997 != 0) continue;
      RunText in_runs;
      LineCollector lines(in_runs, "TEXT.TXT");
      lines.put_ascii(std::string_view(text).substr(0, cut));
      lines.put_ascii(std::string_view(text).substr(cut));
      ASSERT_EQ(kept(in_runs), kept(one_by_one)) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace quillet::text
