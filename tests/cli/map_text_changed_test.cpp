// A map's text edited while quillet add --map runs. A text too large to be
// kept from the map's check is read again from its file at each turn; a
// run gives every individual of a file the text the check read (which its
// record holds too), or stops, saying which file changed, and quillet
// resume finishes with the text as recorded. The file is edited before
// each of its reads in turn, with the run let go on and with the run
// killed at the next individual.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// Larger than all the texts a run keeps from the check (512 KiB): read
// from its file at every turn.
std::string large_text(char first) {
  std::string t;
  for (int i = 0; i < 17; ++i) t += std::string(32000, static_cast<char>('a' + i)) + "\n";
  t[0] = first;
  return t;
}
const std::string kOriginal = large_text('a');
const std::string kEdited = large_text('Z');

struct Database {
  TempDir dir;
  Database() {
    PafFixture db;
    db.individual("SMITH", "John").notes({"old"});
    db.individual("JONES", "Mary");
    db.individual("BROWN", "Ann");
    db.individual("SMITH", "Anne").notes({"first", "", "second"});
    db.write(dir.str());
    write_file(dir.file("letter.txt"), "Dear Sir,\r\nYours\r\n");
    write_file(dir.file("large.txt"), kOriginal);
    // A small text (kept) first, then the large one for three.
    write_file(dir.file("map.csv"), "4,letter.txt\n2,large.txt\n1,large.txt\n3,large.txt\n");
  }
  std::vector<std::string> add() const {
    return {"add", dir.str(), "--map", dir.file("map.csv"), "--yes", "--no-backup"};
  }
};

// Edits large.txt just before the run's open number `edit_at` (of any
// file; none: 0); with `kill`, the run is killed from the open of
// NOTES2.DAT that follows (the next individual's turn) on.
class Editing : public os::ForwardingFileSystem {
 public:
  Editing(FaultyFileSystem& faulty, std::string text, int edit_at, bool kill = false)
      : ForwardingFileSystem(faulty),
        faulty_(faulty),
        text_(std::move(text)),
        edit_at_(edit_at),
        kill_(kill) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    if (++opens_ == edit_at_) {
      write_file(text_, kEdited);
      edited_before_check_ = text_opens_ == 0;
      edited_after_record_ = std::filesystem::exists(std::filesystem::path(text_).parent_path() /
                                                     "quillet-run-record.txt");
      killing_ = kill_;
    } else if (path.ends_with("NOTES2.DAT") && killing_) {
      faulty_.kill_at(1);
    }
    if (path.ends_with("/large.txt")) ++text_opens_;
    return ForwardingFileSystem::open(path, mode);
  }
  int opens() const { return opens_; }
  // Edited before the map's check read the text: the run's text is the
  // edited one.
  bool edited_before_check() const { return edited_before_check_; }
  // Edited once the run's record held the texts.
  bool edited_after_record() const { return edited_after_record_; }

 private:
  FaultyFileSystem& faulty_;
  std::string text_;
  int edit_at_;
  bool kill_;
  bool killing_ = false;
  bool edited_before_check_ = false;
  bool edited_after_record_ = false;
  int opens_ = 0;
  int text_opens_ = 0;
};

// The notes a whole run leaves when large.txt holds `text` from the start.
std::vector<Lines> whole_run(const std::string& text) {
  const Database db;
  write_file(db.dir.file("large.txt"), text);
  const CommandResult r = run_cli(db.add());
  EXPECT_EQ(r.status, 0) << r.err;
  return all_notes(db.dir.str());
}

// What each individual holds, in RIN order: "before" (its notes from
// before the run), "original" or "edited" (with the text as a whole run
// leaves it when large.txt holds that text from the start; "either" for
// the letter's), else "other".
class Holders {
 public:
  Holders()
      : before_(all_notes(Database().dir.str())),
        original_(whole_run(kOriginal)),
        edited_(whole_run(kEdited)) {}
  std::vector<std::string> of(const std::string& dir) const {
    const std::vector<Lines> now = all_notes(dir);
    std::vector<std::string> held;
    for (std::size_t i = 0; i < now.size(); ++i) {
      const bool original = now[i] == original_.at(i);
      const bool edited = now[i] == edited_.at(i);
      held.emplace_back(now[i] == before_.at(i) ? "before"
                        : original && edited    ? "either"
                        : original              ? "original"
                        : edited                ? "edited"
                                                : "other");
    }
    return held;
  }

 private:
  std::vector<Lines> before_, original_, edited_;
};

// RINs 1 to 3 hold the large text as `text`, RIN 4 the letter; or all
// their notes from before.
std::vector<std::string> each_with(const std::string& text) {
  if (text == "before") return {text, text, text, text};
  return {text, text, text, "either"};
}

// What the runs of a sweep came to: stopped at the text changed, went on
// to their end with the text as checked though it was edited, and resumed
// from their record after a kill.
struct Seen {
  int stopped = 0;
  int finished = 0;
  int resumed = 0;
};

// Runs the map with large.txt edited just before the run's open `nth`
// (and, with `kill`, killed from the next individual's turn on), and
// checks what each individual holds, resumed after a kill.
void edit_before(const Holders& holders, os::FileSystem& posix, int nth, bool kill, Seen& seen) {
  const Database db;
  FaultyFileSystem faulty(posix);
  Editing editing(faulty, db.dir.file("large.txt"), nth, kill);
  const CommandResult r = run_cli(editing, db.add());
  const std::string text = editing.edited_before_check() ? "edited" : "original";
  const std::vector<std::string> held = holders.of(db.dir.str());
  if (r.status == 0) {
    EXPECT_EQ(held, each_with(text)) << r.err;
    seen.finished += text == "original" ? 1 : 0;
    return;
  }
  const std::string dir = db.dir.str();
  if (!faulty.killed()) {
    // Only a text read from its file stops the run, which is before its
    // record holds the texts: nothing was added, and a run now takes the
    // text as it is now.
    ++seen.stopped;
    EXPECT_FALSE(editing.edited_after_record()) << r.err;
    EXPECT_NE(r.err.find("large.txt changed since the map was checked; RIN "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" is left unchanged, and the run stops; nothing was added; quillet add " +
                         dir + " --map " + db.dir.file("map.csv") +
                         " checks the map again and adds the texts as they are now"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(held, each_with("before"));
    EXPECT_TRUE(run_cli({"resume", dir}).out.starts_with("Nothing to resume"));
    ASSERT_EQ(run_cli(db.add()).status, 0);
    EXPECT_EQ(holders.of(dir), each_with("edited"));
    return;
  }
  // Killed: each individual holds its notes from before or with its text,
  // and resume gives the others their text as the record holds it.
  for (const std::string& h : held) {
    EXPECT_TRUE(h == "before" || h == text || h == "either") << h << "\n" << r.err;
  }
  const CommandResult resumed = run_cli({"resume", dir});
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  if (resumed.out.starts_with("Nothing to resume")) {
    EXPECT_EQ(held, each_with("before"));  // killed before its record
    return;
  }
  ++seen.resumed;
  EXPECT_EQ(holders.of(dir), each_with(text)) << r.err << resumed.out;
  EXPECT_EQ(check_database(dir), std::vector<std::string>{});
}

TEST(MapTextChanged, EveryIndividualGetsTheTextTheCheckRead) {
  const Holders holders;
  const auto posix = os::make_posix_file_system(".");
  int opens = 0;
  {
    const Database db;
    FaultyFileSystem faulty(*posix);
    Editing counting(faulty, db.dir.file("large.txt"), 0);
    ASSERT_EQ(run_cli(counting, db.add()).status, 0);
    opens = counting.opens();
  }
  for (const bool kill : {false, true}) {
    Seen seen;
    for (int nth = 1; nth <= opens; ++nth) {
      SCOPED_TRACE(std::string(kill ? "killed after " : "") + "edited before open " +
                   std::to_string(nth));
      edit_before(holders, *posix, nth, kill, seen);
    }
    if (kill) {
      EXPECT_GT(seen.resumed, 0);
    } else {
      EXPECT_GT(seen.stopped, 0);
      EXPECT_GT(seen.finished, 0);
    }
  }
}

TEST(MapTextChanged, ADryRunShowsTheTextTheCheckReadOrStopsAsTheRunWould) {
  auto dry_run = [&](const std::string& text) {
    const Database db;
    write_file(db.dir.file("large.txt"), text);
    std::vector<std::string> args = db.add();
    args.push_back("--dry-run");
    return run_cli(args).out;
  };
  const std::string original = dry_run(kOriginal);
  const std::string edited = dry_run(kEdited);

  const auto posix = os::make_posix_file_system(".");
  int opens = 0;
  {
    const Database db;
    FaultyFileSystem faulty(*posix);
    Editing counting(faulty, db.dir.file("large.txt"), 0);
    std::vector<std::string> args = db.add();
    args.push_back("--dry-run");
    ASSERT_EQ(run_cli(counting, args).status, 0);
    opens = counting.opens();
  }
  int stopped = 0;
  for (int nth = 1; nth <= opens; ++nth) {
    SCOPED_TRACE("edited before open " + std::to_string(nth));
    const Database db;
    FaultyFileSystem faulty(*posix);
    Editing editing(faulty, db.dir.file("large.txt"), nth);
    std::vector<std::string> args = db.add();
    args.push_back("--dry-run");
    const CommandResult r = run_cli(editing, args);
    const std::string& expected = editing.edited_before_check() ? edited : original;
    if (r.status == 0) {
      EXPECT_TRUE(r.out == expected) << r.out.substr(0, 200);
      continue;
    }
    // Stopped at the text changed, after showing the individuals before
    // it as the run would have given them their texts.
    EXPECT_EQ(r.status, 1);  // RIN 4 would be added first, as the run stops
    EXPECT_TRUE(expected.starts_with(r.out)) << r.out.substr(0, 200);
    EXPECT_NE(r.err.find("large.txt changed since the map was checked; RIN "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" would be left unchanged, and the run would stop"), std::string::npos)
        << r.err;
    ++stopped;
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace quillet::testing
