// The run's text as the engine takes it: read at the first individual and
// the same for every one after it, whatever happens to the file, or handed
// over already read; past the line limit, one more line for the engine to
// count as the line over it.
#include "notes/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quillet::notes {
namespace {

using testing::TempDir;

std::vector<std::string> lines_of(TextSource& text, Rin rin) {
  text.open(rin);
  std::vector<std::string> out;
  while (!text.at_end()) out.push_back(text.next().value().bytes);
  EXPECT_FALSE(text.next());
  return out;
}

TEST(TextFile, GivesEveryIndividualTheTextReadAtTheFirst) {
  TempDir dir;
  testing::write_file(dir.file("T.TXT"), "one\r\ntwo\r\n");
  auto fs = os::make_posix_file_system(dir.str());
  paf::FoundNames names;
  TextFile text(*fs, names, "T.TXT");
  EXPECT_EQ(lines_of(text, 1), (std::vector<std::string>{"one", "two"}));
  testing::write_file(dir.file("T.TXT"), "changed\r\n");
  EXPECT_EQ(lines_of(text, 2), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(text.name(), "T.TXT");
}

TEST(TextFile, EndsATextPastTheLimitWithTheLineOverIt) {
  text::RunText read;
  read.lines.resize(text::kTextLineLimit, text::RunText::Line{"x"});
  read.beyond_limit = true;
  TextFile text("T.TXT", read);
  const std::vector<std::string> lines = lines_of(text, 1);
  ASSERT_EQ(lines.size(), text::kTextLineLimit + 1);
  EXPECT_EQ(lines[text::kTextLineLimit - 1], "x");
  EXPECT_EQ(lines.back(), "");
  read.beyond_limit = false;
  TextFile whole("T.TXT", read);
  EXPECT_EQ(lines_of(whole, 1).size(), text::kTextLineLimit);
}

}  // namespace
}  // namespace quillet::notes
