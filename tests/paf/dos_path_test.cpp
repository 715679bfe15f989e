// Typed locations as the host names them.
#include "paf/dos_path.h"

#include <gtest/gtest.h>

namespace quillet::paf {
namespace {

// A path made only of slashes keeps one, since removing it too would leave no name for the root.
// An empty path stays empty.
TEST(DosPath, AFolderIsNamedWithoutTheSlashesAtItsEnd) {
  const struct {
    const char* path;
    const char* named;
  } cases[] = {
      {"db", "db"}, {"db/", "db"}, {"db///", "db"}, {"/", "/"},
      {"///", "/"}, {"", ""},      {"a/b/", "a/b"}, {"./", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(without_trailing_slashes(c.path), c.named) << c.path;
}

// The drive letter and the slash at the end stay.
TEST(DosPath, BackslashesAreTheHostsSlashes) {
  EXPECT_EQ(host_path("C:\\PAF\\DATA\\"), "C:/PAF/DATA/");
}

}  // namespace
}  // namespace quillet::paf
