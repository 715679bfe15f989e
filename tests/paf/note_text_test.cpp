// A note's text stream split into lines, as strings and as views.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paf/note_text.h"

namespace quillet::paf {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(StreamLines, SplitsOnTerminatorsAndGivesAnEmptyLineForEachMarkerOne) {
  struct Case {
    std::string stream;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {std::string("\x02"
                   "Farmer\0",
                   8),
       {"Farmer"}},
      {std::string("\x02one\0\x02two\0", 10), {"one", "two"}},
      // A marker 0x01 stands for an empty line before its own.
      {std::string("\x02one\0\x01two\0", 10), {"one", "", "two"}},
      {std::string("\x02\0", 2), {""}},
      // A last line without terminator counts; a lone marker holds none.
      {"\x02tail", {"tail"}},
      {std::string("\x02one\0\x02", 6), {"one"}},
      {std::string("\x02\x82t\xE9\0", 5), {"\x82t\xE9"}},  // bytes above 127 as stored
  };
  std::vector<std::string_view> views = {"left from before"};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> stream = bytes(c.stream);
    EXPECT_EQ(stream_lines(stream), c.lines) << c.stream;
    stream_line_views(stream, views);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.lines) << c.stream;
  }
}

}  // namespace
}  // namespace quillet::paf
