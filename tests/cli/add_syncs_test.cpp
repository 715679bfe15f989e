// The syncs of `quillet add DIR FILE --rin N` with its backup, each named,
// in the order they are made: on slow storage they are most of the run's
// time, so one more is a change to be argued (docs/architecture.md, "The
// syncs of a run"), not one that creeps in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "support/faulty_file_system.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

struct Case {
  const char* what;
  const char* rin;
  bool backups_there;
  // With "B/" for the backup's files in quillet-backups (named after
  // its ID) and "B" for quillet-backups itself.
  std::vector<std::string> syncs;
};

// Each sync's path as the case names it.
std::string named(const std::string& path, const std::string& dir) {
  std::string p = path.substr(path.find(dir) == 0 ? dir.size() + 1 : 0);
  const std::string top = "quillet-backups";
  if (!p.starts_with(top)) return p.empty() ? "." : p;
  p = p.substr(top.size());
  if (p.empty() || p == "/") return "B";
  return "B/" + p.substr(p.find('.') + 1);
}

TEST(AddSyncs, ARunOfOneIndividualWithItsBackupMakesSixSyncsAtMost) {
  const std::vector<std::string> backup = {"B/INDIV2.DAT", "B/NOTES2.DAT", "B/manifest-run.txt.new",
                                           "B"};
  auto with = [&](std::vector<std::string> first, std::vector<std::string> then) {
    first.insert(first.end(), backup.begin(), backup.end());
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  const Case cases[] = {
      // The link in INDIV2.DAT, after the new block and the header.
      {"a first note", "1", true, with({}, {"NOTES2.DAT", "INDIV2.DAT"})},
      // The link in the chain's last block, after the new one.
      {"a chain that grows", "3", true, with({}, {"NOTES2.DAT", "NOTES2.DAT"})},
      // No new block: the link is the only write.
      {"a text that fits behind the chain's end", "2", true, with({}, {"NOTES2.DAT"})},
      // The data directory, for the name of quillet-backups.
      {"the first backup", "1", false, with({"."}, {"NOTES2.DAT", "INDIV2.DAT"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PafFixture db;
    db.individual("ONE");
    db.individual("TWO").notes({"first"});
    db.individual("THREE").notes({std::string(250, 't')});
    db.write(dir.str());
    write_file(dir.file("TEXT.TXT"), "a short line\r\n");
    if (c.backups_there) {
      std::filesystem::create_directory(dir.file("quillet-backups"));
      std::filesystem::permissions(dir.file("quillet-backups"), std::filesystem::perms::owner_all);
    }
    const auto real = os::make_posix_file_system(".");
    FaultyFileSystem counted(*real);
    counted.skip_device_syncs();
    const CommandResult r =
        run_cli(counted, {"add", dir.str(), dir.file("TEXT.TXT"), "--rin", c.rin, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> syncs;
    for (const std::string& path : counted.sync_paths()) syncs.push_back(named(path, dir.str()));
    EXPECT_EQ(syncs, c.syncs);
  }
}

}  // namespace
}  // namespace quillet::testing
