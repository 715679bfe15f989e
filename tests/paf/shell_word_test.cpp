// A data directory named in advice reaches the shell unchanged.
#include "paf/shell_word.h"

#include <gtest/gtest.h>

namespace quillet::paf {
namespace {

TEST(ShellWord, QuotesWhatAShellWouldTakeApart) {
  const std::pair<const char*, const char*> cases[] = {
      {"family/db", "family/db"},
      {"C:/PAF-2.1/db_1", "C:/PAF-2.1/db_1"},
      {"dos\\", "'dos\\'"},
      {"My Family", "'My Family'"},
      {"it's", "'it'\\''s'"},
      {"$HOME*", "'$HOME*'"},
      {"", "''"},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(shell_word(word), quoted) << word;
}

}  // namespace
}  // namespace quillet::paf
