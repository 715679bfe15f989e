// quillet log: the history of a database after runs that finished, one
// cut short by Ctrl-C, its resume and an undo, newest first; one run
// whole by its folder's name or number; --rins and --json (read back by
// nlohmann's parser); a record planted by someone else is named, not read.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "backup/backup_folders.h"
#include "cli/command_run.h"
#include "os/file_system.h"
#include "support/earlier_layout.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// Ctrl-C just before the engine opens NOTES2.DAT for the second
// individual (opened for its lock, then by the engine for each
// individual: the note file check does not read a file its survey found
// clean).
class Interrupting : public os::ForwardingFileSystem {
 public:
  Interrupting(os::FileSystem& real, std::string notes)
      : ForwardingFileSystem(real), notes_(std::move(notes)) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    if (path == notes_ && ++opens_ == 3) ::raise(SIGINT);
    return ForwardingFileSystem::open(path, mode);
  }

 private:
  std::string notes_;
  int opens_ = 0;
};

std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::istringstream lines(out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

// SHA-256 of the text "one" as a DOS text file, "one\r\n".
constexpr const char* kSha256OfOne =
    "5259d46a49644bf76792231ef7315b5293677c49ddd7e69d95557013e10320d4";

// Four runs: T1 to RIN 1 (finished), T2 to all (cut short, then
// resumed), the resume, T3 to RIN 2 (undone).
struct History {
  TempDir dir;
  History() {
    PafFixture db;
    db.individual("SMITH", "John");
    db.individual("JONES", "Mary");
    db.individual("BROWN", "Tom");
    db.write(dir.str());
    write_file(dir.file("T1.TXT"), "one\r\n");
    write_file(dir.file("T2.TXT"), "two\r\n");
    write_file(dir.file("T3.TXT"), "three\r\n");
  }
  int add(const std::string& text, const std::string& target) {
    return run_cli({"add", dir.str(), dir.file(text), target, "--yes"}).status;
  }
  std::string log() { return run_cli({"log", dir.str()}).out; }
};

// The fields of each line but the time: ID's number, how, text, count, end.
std::vector<std::string> shape(const std::string& log) {
  std::vector<std::string> out;
  for (const nlohmann::json& j : json_lines(log)) {
    out.push_back(std::to_string(j["sequence"].get<int>()) + " " + j["how"].get<std::string>() +
                  " " + j["text"].get<std::string>() + " " +
                  std::to_string(j["individuals"].get<int>()) + " " +
                  j["ended"].get<std::string>());
  }
  return out;
}

TEST(LogCommand, TellsRunsThatFinishedWereCutShortResumedAndUndone) {
  History h;
  ASSERT_EQ(h.add("T1.TXT", "--rin=1"), 0);
  {
    const auto real = os::make_posix_file_system(".");
    Interrupting interrupting(*real, h.dir.str() + "/NOTES2.DAT");
    ASSERT_EQ(
        run_cli(interrupting, {"add", h.dir.str(), h.dir.file("T2.TXT"), "--all", "--yes"}).status,
        128 + SIGINT);
  }
  const CommandResult cut = run_cli({"log", "--json", h.dir.str()});
  ASSERT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(shape(cut.out), (std::vector<std::string>{"2 command T2.TXT 3 cut short",
                                                      "1 command T1.TXT 1 finished"}));

  ASSERT_EQ(run_cli({"resume", h.dir.str()}).status, 0);
  ASSERT_EQ(h.add("T3.TXT", "--rin=2"), 0);
  ASSERT_EQ(run_cli({"undo", h.dir.str()}).status, 0);

  const CommandResult all = run_cli({"log", "--json", h.dir.str()});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(shape(all.out), (std::vector<std::string>{
                                "4 command T3.TXT 1 undone",
                                "3 command (quillet resume) T2.TXT 2 finished",
                                "2 command T2.TXT 3 resumed",
                                "1 command T1.TXT 1 finished",
                            }));
  const std::vector<nlohmann::json> runs = json_lines(all.out);
  EXPECT_EQ(runs[2]["resumed_by"], runs[1]["id"]);
  EXPECT_EQ(runs[3]["target"], "RIN 1");
  EXPECT_EQ(runs[3]["text_sha256"], kSha256OfOne);

  // The plain lines, newest first, each naming its folder.
  const std::string text = h.log();
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_TRUE(first.starts_with(runs[0]["id"].get<std::string>() + "  ")) << first;
  EXPECT_NE(first.find("command, RIN 2  T3.TXT  1 individual  undone"), std::string::npos) << first;

  // One run whole, by its number or its folder's name.
  const CommandResult by_number = run_cli({"log", h.dir.str(), "--run", "2"});
  EXPECT_EQ(by_number.status, 0) << by_number.err;
  EXPECT_NE(by_number.out.find("ended: resumed, by run " + runs[1]["id"].get<std::string>()),
            std::string::npos)
      << by_number.out;
  EXPECT_NE(by_number.out.find("RINs: 1-3\n"), std::string::npos) << by_number.out;
  const CommandResult by_name =
      run_cli({"log", h.dir.str(), "--run", runs[2]["id"].get<std::string>()});
  EXPECT_EQ(by_name.out, by_number.out);
  const CommandResult none = run_cli({"log", h.dir.str(), "--run", "99"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
}

// In a backup of today's layout the record holds the manifest too, and a
// link in its place leaves a backup that is not read; in one of the
// earlier layout, the record beside the manifest is refused alone.
TEST(LogCommand, ARecordPlantedByAnotherIsNamedAndNotRead) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier layout" : "today's layout");
    History h;
    ASSERT_EQ(h.add("T1.TXT", "--rin=1"), 0);
    const std::string folder = run_cli({"log", h.dir.str(), "--json"}).out;
    const std::string id = json_lines(folder)[0]["id"];
    const std::string top = h.dir.str() + "/quillet-backups";
    if (earlier) to_earlier_layout(top, id);
    const std::string record =
        top + (earlier ? "/" + id + "/run-record.txt" : "/" + id + ".manifest-run.txt");
    ASSERT_EQ(::unlink(record.c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", record.c_str()), 0);
    const CommandResult r = run_cli({"log", h.dir.str()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(earlier ? "run-record.txt is a symbolic link"
                                 : id + ".* holds a manifest-run.txt that is damaged or not this "
                                        "program's: the backup is kept, and not read"),
              std::string::npos)
        << r.err;
    if (earlier) {
      EXPECT_NE(r.out.find(id), std::string::npos) << r.out;
    }
  }
}

// A text's name is the user's: bytes that are no UTF-8 still make JSON.
TEST(LogCommand, ATextNameThatIsNoUtf8IsStillJson) {
  History h;
  write_file(h.dir.file("T\xff.TXT"), "one\r\n");
  ASSERT_EQ(h.add("T\xff.TXT", "--rin=1"), 0);
  const CommandResult r = run_cli({"log", "--json", h.dir.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json_lines(r.out).at(0)["text"], "T\uFFFD.TXT");
  EXPECT_NE(h.log().find("  T?.TXT  "), std::string::npos) << h.log();  // as ls shows it
}

TEST(LogCommand, ADatabaseWithoutRunsHasAnEmptyHistory) {
  History h;
  const CommandResult r = run_cli({"log", h.dir.str()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run_cli({"log"}).status, 2);
  EXPECT_EQ(run_cli({"log", h.dir.file("nowhere")}).status, 2);
}

}  // namespace
}  // namespace quillet::testing
