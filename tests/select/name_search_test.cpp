// The search of the name tree: the fixed root key, folded texts compared as
// unsigned bytes, blank entries, and trees whose links run in a circle.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/file_system.h"
#include "paf/individual_file.h"
#include "select/internal/name_search.h"
#include "select/lookup_fixture.h"
#include "support/temp_dir.h"

namespace quillet::select {
namespace {

std::optional<std::uint32_t> search(const std::string& name_bytes, std::string_view key) {
  testing::TempDir dir;
  testing::write_file(dir.file("NAME2.DAT"), name_bytes);
  auto fs = os::make_posix_file_system(dir.str());
  paf::NameFile names{paf::RecordFile(paf::open_found(*fs, "name2.dat", os::OpenMode::read_only),
                                      paf::NameRecord::kSize)};
  return find_name_entry(names, key);
}

TEST(CompareNames, GoesByUnsignedBytesAndPutsAPrefixFirst) {
  EXPECT_LT(compare_names("SMIT", "SMITH"), 0);
  EXPECT_GT(compare_names("SMITH", "SMIT"), 0);
  EXPECT_EQ(compare_names("SMITH", "SMITH"), 0);
  EXPECT_LT(compare_names("", "A"), 0);
  EXPECT_GT(compare_names("SM\xA8", "SMI"), 0);  // code 168 above 'I'
  EXPECT_LT(compare_names("NAME", "NAMES"), 0);
}

// Entry 1 is the root, its own text never read (it holds a word that is
// searched for below). Its left subtree holds what sorts up to NAME.
const std::vector<RawName> kTree = {
    {2, "ZZZZ", 3},     // 1: root
    {4, "JONES", 5},    // 2
    {6, "SMITH", 7},    // 3
    {8, "adams", 0},    // 4: stored in lower case
    {0, "NAME", 0},     // 5: equal to the root key, so on the left
    {0, "NAMES", 0},    // 6: NAME begins it, so it sorts after NAME
    {0, "SM\xC8Z", 0},  // 7: a code above 127 inside the word
    {0, "", 0},         // 8: blanks only
};

TEST(FindNameEntry, FindsFoldedWordsOnEitherSideOfTheRootKey) {
  struct Case {
    const char* key;
    std::optional<std::uint32_t> record;
  };
  const Case cases[] = {
      {"JONES", 3},
      {"SMITH", 4},
      {"ADAMS", 5},
      {"NAME", 6},
      {"NAMES", 7},
      {"SM\xA8Z", 8},            // as fold_upper leaves "SM\xC8Z"
      {"", 9},                   // the blank entry is the empty text
      {"SMITH ", std::nullopt},  // a trailing blank is part of the key
      {"SMIT", std::nullopt},
      {"AARON", std::nullopt},  // passes the blank entry and goes on
      {"ZZZZ", std::nullopt},   // the root itself is never a match
      {"smith", std::nullopt},  // keys come folded; this one is not
  };
  const std::string file = name_file(kTree);
  for (const Case& c : cases) EXPECT_EQ(search(file, c.key), c.record) << '"' << c.key << '"';
}

TEST(FindNameEntry, EndsAsNotFoundWhereTheLinksRunInACircle) {
  struct Case {
    const char* what;
    std::vector<RawName> tree;
    const char* key;
  };
  const Case cases[] = {
      {"an entry linked to itself", {{2, "", 0}, {2, "JONES", 0}}, "ADAMS"},
      {"a link back to the root", {{2, "", 0}, {0, "JONES", 1}}, "KING"},
      {"two entries linked to each other", {{2, "", 0}, {0, "JONES", 3}, {2, "KING", 0}}, "JZ"},
      {"a link past the end of the file", {{2, "", 0}, {500, "JONES", 0}}, "ADAMS"},
      {"an empty tree", {{0, "", 0}}, "SMITH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search(name_file(c.tree), c.key), std::nullopt) << c.what;
  }
  EXPECT_EQ(search(name_file({}), "SMITH"), std::nullopt) << "a header alone";
}

}  // namespace
}  // namespace quillet::select
