// quillet add --map and --dry-run: a map is one run that leaves every
// individual byte for byte as separate --rin runs would, with one backup;
// a bad map writes nothing and says which line is wrong; a dry run shows
// the lines as they would be stored and writes nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>

#include "cli/command_run.h"
#include "cli/commands.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

namespace fs = std::filesystem;

// Notes of several shapes (one chain whose last record is nearly full),
// one individual without notes, and one whose chain loops.
void database(const std::string& dir) {
  PafFixture db;
  db.individual("SMITH", "John").notes({"old"});
  db.individual("JONES", "Mary");
  db.individual("BROWN", "Ann").notes({"first", "", "second"});
  db.individual("SMITH", "Anne").notes({std::string(200, 'x'), std::string(150, 'y')});
  db.individual("LAVOIE", "Paul");
  db.individual("LOOP").notes_ref(30);
  paf::NoteBlock loop;
  paf::put_next_block(loop.first_half, 30);
  loop.first_half[2] = 0x00;
  loop.first_half[3] = 'z';
  db.raw_block(30, loop);
  db.write(dir);
}

// Three texts: empty lines and a line the run splits, UTF-8 that the run
// folds, and one longer than the line limit.
const std::string kLetter = "Dear Sir,\r\n\r\n\r\n" + std::string(200, 'w') + "\r\nYours\r\n";
const std::string kCensus =
    "1851: H\xC3\xA9l\xC3\xA8ne, n\xC3\xA9"
    "e \xC3\xA0 Qu\xC3\xA9"
    "bec\n";
std::string long_text() {
  std::string t;
  for (int i = 1; i <= 705; ++i) t += "line " + std::to_string(i) + "\n";
  return t;
}

struct Database {
  TempDir dir;
  Database() {
    database(dir.str());
    fs::create_directories(dir.file("texts"));
    write_file(dir.file("texts/letter.txt"), kLetter);
    write_file(dir.file("texts/census.txt"), kCensus);
    write_file(dir.file("texts/long.txt"), long_text());
  }
  std::string files() const {
    return read_file(dir.file("INDIV2.DAT")) + read_file(dir.file("NOTES2.DAT"));
  }
  int backups() const {
    const fs::path folder = fs::path(dir.str()) / "quillet-backups";
    if (!fs::exists(folder)) return 0;
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      n += e.path().filename().string().ends_with(".manifest-run.txt") ? 1 : 0;
    }
    return n;
  }
};

// RIN and text (relative to texts/) of each individual, in the run's order.
const std::vector<std::pair<std::string, std::string>> kMap = {
    {"4", "letter.txt"}, {"2", "census.txt"}, {"1", "long.txt"}, {"5", "letter.txt"}};

TEST(AddMap, LeavesTheBytesOfSeparateRuns) {
  Database separate;
  for (const auto& [rin, text] : kMap) {
    const CommandResult r =
        run_cli({"add", separate.dir.str(), separate.dir.file("texts/" + text), "--rin", rin});
    // A text cut at the line limit makes the status 1.
    ASSERT_EQ(r.status, text == "long.txt" ? 1 : 0) << rin << ": " << r.err;
  }

  Database mapped;
  std::string map = "rin,file\n# in the order of the letters\n";
  for (const auto& [rin, text] : kMap) map += rin + "," + text + "\n";
  write_file(mapped.dir.file("texts/map.csv"), map);
  const CommandResult r =
      run_cli({"add", mapped.dir.str(), "--map", mapped.dir.file("texts/map.csv")});
  EXPECT_EQ(r.status, 1) << r.err;  // RIN 1's text is cut at the limit
  EXPECT_EQ(r.out,
            "RIN 4  SMITH, Anne: added\nRIN 2  JONES, Mary: added\n"
            "RIN 1  SMITH, John: added, its first 704 lines only (the limit)\n"
            "RIN 5  LAVOIE, Paul: added\n");
  EXPECT_EQ(mapped.files(), separate.files());
  EXPECT_EQ(mapped.backups(), 1);
  EXPECT_EQ(check_database(mapped.dir.str()),
            std::vector<std::string>{"RIN 6: the chain loops back to block 30"});

  // One run record, of every text, which says the run finished.
  EXPECT_TRUE(run_cli({"resume", mapped.dir.str()}).out.starts_with("Nothing to resume"));

  // One run, one undo: the files as they were before the whole map.
  const Database untouched;
  EXPECT_EQ(run_cli({"undo", mapped.dir.str()}).status, 0);
  EXPECT_EQ(mapped.files(), untouched.files());
}

// The map's own problems and its texts' are told in the order of its lines.
TEST(AddMap, TellsTheProblemsInTheOrderOfTheMapsLines) {
  Database db;
  write_file(db.dir.file("texts/map.csv"),
             "x,letter.txt\n2,missing.txt\ny,census.txt\n"
             "4,empty.txt\n4,long.txt\n");
  write_file(db.dir.file("texts/empty.txt"), "");
  const CommandResult r = run_cli({"add", db.dir.str(), "--map", db.dir.file("texts/map.csv")});
  EXPECT_EQ(r.status, 2);
  std::vector<std::size_t> lines;
  for (std::size_t at = r.err.find(", line "); at != std::string::npos;
       at = r.err.find(", line ", at + 1)) {
    lines.push_back(static_cast<std::size_t>(std::stoul(r.err.substr(at + 7))));
  }
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 3, 4, 5})) << r.err;
}

TEST(AddMap, RefusesABadMapAndWritesNothing) {
  struct Case {
    std::string map;
    std::string err;
  } cases[] = {
      {"4,letter.txt\n9,census.txt\n", "map.csv, line 2: RIN 9 is not in "},
      {"4,letter.txt\n2,missing.txt\n", "map.csv, line 2: missing.txt is not there"},
      {"4,empty.txt\n", "map.csv, line 1: empty.txt holds no text"},
      {"4,letter.txt\n\n2,binary.txt\n",
       "map.csv, line 3: binary.txt is a binary file, not a text file"},
      {"4,letter.txt\n2,census.txt\n4,long.txt\n",
       "map.csv, line 3: RIN 4 is named again (line 1 names it first)"},
      {"4;letter.txt;x\n", "map.csv, line 1: it is not a RIN and a file"},
      {"# nobody\n", "map.csv: the map names no individual"},
  };
  for (const Case& c : cases) {
    Database db;
    write_file(db.dir.file("texts/empty.txt"), "");
    write_file(db.dir.file("texts/binary.txt"), "text\n\x01\x02\x03\n");
    write_file(db.dir.file("texts/map.csv"), c.map);
    const std::string before = db.files();
    const CommandResult r = run_cli({"add", db.dir.str(), "--map", db.dir.file("texts/map.csv")});
    EXPECT_EQ(r.status, 2) << c.map;
    EXPECT_EQ(r.out, "") << c.map;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.map << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing was added"), std::string::npos) << r.err;
    EXPECT_EQ(db.files(), before) << c.map;
    EXPECT_EQ(db.backups(), 0) << c.map;
  }
  Database db;
  const CommandResult none = run_cli({"add", db.dir.str(), "--map", db.dir.file("nowhere.csv")});
  EXPECT_EQ(none.status, 2);
  // A device is no map, and a file far larger than any map is not read.
  EXPECT_EQ(run_cli({"add", db.dir.str(), "--map", "/dev/zero"}).status, 2);
  write_file(db.dir.file("huge.csv"), "");
  fs::resize_file(db.dir.file("huge.csv"), 17 * 1024 * 1024);
  const CommandResult huge = run_cli({"add", db.dir.str(), "--map", db.dir.file("huge.csv")});
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.err.find("huge.csv holds more than 16 MiB"), std::string::npos) << huge.err;
  EXPECT_EQ(run_cli({"add", db.dir.str(), db.dir.file("texts/letter.txt"), "--map",
                     db.dir.file("texts/map.csv")})
                .status,
            2);
}

// A map of many faulty lines names the first ten problems, its own lines'
// and its texts' together, and counts the rest in one line.
TEST(AddMap, NamesTheFirstProblemsOfABadMapAndCountsTheRest) {
  auto lines = [](int count, const std::string& line) {
    std::string map;
    for (int i = 0; i < count; ++i) map += line;
    return map;
  };
  struct Case {
    const char* what;
    std::string map;
    std::string first;    // the first problem told
    std::string last;     // the tenth
    std::string counted;  // the line that counts the rest; empty for none
  } cases[] = {
      {"a RIN named again and again", "4,census.txt\n" + lines(30, "4,census.txt\n"),
       "map.csv, line 2: RIN 4 is named again (line 1 names it first)",
       "map.csv, line 11: RIN 4 is named again (line 1 names it first)",
       "map.csv: 20 more problems after these"},
      {"faulty lines, then texts that are not there",
       lines(8, "x,letter.txt\n") + "1,gone.txt\n2,gone.txt\n3,gone.txt\n",
       "map.csv, line 1: \"x\" is no RIN", "map.csv, line 10: gone.txt is not there",
       "map.csv: 1 more problem after these"},
      {"ten problems, all named", lines(10, "x,letter.txt\n"), "map.csv, line 1: \"x\" is no RIN",
       "map.csv, line 10: \"x\" is no RIN", ""},
  };
  for (const Case& c : cases) {
    Database db;
    write_file(db.dir.file("texts/map.csv"), c.map);
    const std::string before = db.files();
    const CommandResult r = run_cli({"add", db.dir.str(), "--map", db.dir.file("texts/map.csv")});
    EXPECT_EQ(r.status, 2) << c.what;
    std::vector<std::string> told;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) {
      if (line.starts_with("quillet add: warning: ")) continue;  // a text's, no problem
      const std::size_t at = line.find("map.csv");
      told.push_back(at == std::string::npos ? line : line.substr(at));
    }
    const std::size_t expected = c.counted.empty() ? 11 : 12;
    ASSERT_EQ(told.size(), expected) << c.what << "\n" << r.err;
    EXPECT_EQ(told[0], c.first) << c.what;
    EXPECT_EQ(told[9], c.last) << c.what;
    if (!c.counted.empty()) {
      EXPECT_EQ(told[10], c.counted) << c.what;
    }
    EXPECT_EQ(told.back(), "quillet add: nothing was added") << c.what;
    EXPECT_EQ(db.files(), before) << c.what;
  }
}

TEST(AddMap, AFailedOpenLeavesAPrefixOfTheMapAndOneWhilePlanningAheadCostsNothing) {
  // Each open of the run fails in turn. The individuals holding their text
  // are always a prefix of the map, each as a run of its own leaves it; and
  // a text too large to be kept from the check that cannot be read while
  // the turns ahead are planned costs the run nothing, since its own turn
  // reads it again.
  auto run = [&](Database& db, os::FileSystem& fs) {
    std::string large;
    for (int i = 0; i < 17; ++i) large += std::string(32000, static_cast<char>('a' + i)) + "\n";
    write_file(db.dir.file("texts/large.txt"), large);
    write_file(db.dir.file("texts/map.csv"), "4,letter.txt\n2,large.txt\n");
    return run_cli(fs, {"add", db.dir.str(), "--map", db.dir.file("texts/map.csv"), "--no-backup"});
  };
  const auto posix = os::make_posix_file_system(".");
  Database whole;
  FaultyFileSystem counting(*posix);
  ASSERT_EQ(run(whole, counting).status, 0);
  const int opens = counting.count(os::FileOp::open);
  Database first;
  ASSERT_EQ(
      run_cli({"add", first.dir.str(), first.dir.file("texts/letter.txt"), "--rin", "4"}).status,
      0);
  const Database untouched;

  int spared = 0;
  for (int nth = 1; nth <= opens; ++nth) {
    Database db;
    FaultyFileSystem faulty(*posix);
    faulty.fail(os::FileOp::open, nth, EIO);
    const CommandResult r = run(db, faulty);
    const std::string files = db.files();
    if (r.status == 0) ++spared;
    EXPECT_TRUE(files == whole.files() || (r.status != 0 && files == untouched.files()) ||
                (r.status != 0 && files == first.files() && r.out == "RIN 4  SMITH, Anne: added\n"))
        << "open " << nth << ": " << r.out << r.err;
  }
  EXPECT_GE(spared, 1);
}

// A map run killed anywhere after its first write can be undone, as a
// run of one text can: its record says what it was about to write.
TEST(AddMap, AKilledRunCanBeUndone) {
  const Database untouched;
  const auto real = os::make_posix_file_system(".");
  int undone = 0;
  for (int nth = 1;; nth += 3) {
    SCOPED_TRACE("killed at operation " + std::to_string(nth));
    Database db;
    write_file(db.dir.file("texts/map.csv"), "2,census.txt\n4,letter.txt\n1,long.txt\n");
    FaultyFileSystem faulty(*real);
    faulty.skip_device_syncs();
    faulty.kill_at(nth);
    run_cli(faulty, {"add", db.dir.str(), "--map", db.dir.file("texts/map.csv"), "--yes"});
    if (!faulty.killed()) break;
    if (db.files() == untouched.files()) continue;
    const CommandResult undo = run_cli({"undo", db.dir.str()});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(db.files(), untouched.files());
    ++undone;
  }
  EXPECT_GT(undone, 0);
}

TEST(AddDryRun, ShowsTheLinesAsTheyWouldBeStored) {
  Database db;
  write_file(db.dir.file("texts/map.csv"), "4,letter.txt\n6,census.txt\n2,census.txt\n");
  const CommandResult r =
      run_cli({"add", db.dir.str(), "--map", db.dir.file("texts/map.csv"), "--dry-run"});
  EXPECT_EQ(r.status, 1) << r.err;  // RIN 6 would be refused, as the run refuses it
  // After Anne's 150 y's a 200-character line does not fit whole: it is
  // split after 80 characters, as the run splits it.
  // Each individual's line names the text it would be given.
  const std::string letter = " (letter.txt)";
  const std::string census = " (census.txt)";
  EXPECT_EQ(r.out, "RIN 4  SMITH, Anne" + letter + ": would be added\n\n  Dear Sir,\n\n  " +
                       std::string(80, 'w') + "\n  " + std::string(120, 'w') +
                       "\n  Yours\n"
                       "RIN 6  LOOP," +
                       census +
                       ": would be refused, its notes are damaged; left unchanged\n"
                       "RIN 2  JONES, Mary" +
                       census + ": would be added\n\n  1851: Helene, nee a Quebec\n");

  const CommandResult cut =
      run_cli({"add", db.dir.str(), db.dir.file("texts/long.txt"), "--rin", "5", "--dry-run"});
  EXPECT_EQ(cut.status, 1) << cut.err;  // as the run's, for the text cut
  EXPECT_TRUE(cut.out.starts_with(
      "RIN 5  LAVOIE, Paul: would be added, its first 704 lines only (the limit)\n\n"
      "  line 1\n  line 2\n"));
  EXPECT_TRUE(cut.out.ends_with(
      "  line 704\n*** The limit of 704 lines: line 705 and those after it would not be "
      "added.\n"));

  // A text that is no text stops the run, and the dry run says why.
  write_file(db.dir.file("texts/binary.txt"), "text\n\x01\x02\n");
  const std::vector<std::string> binary = {"add", db.dir.str(), db.dir.file("texts/binary.txt"),
                                           "--rin", "2"};
  std::vector<std::string> dry = binary;
  dry.push_back("--dry-run");
  const CommandResult refused = run_cli(dry);
  EXPECT_EQ(refused.status, run_cli(binary).status);
  EXPECT_NE(refused.err.find("binary.txt is a binary file, not a text file"), std::string::npos)
      << refused.err;
}

TEST(AddDryRun, WritesNothingAndExitsAsTheRunWould) {
  // The target options, after the text (none for a map).
  const std::vector<std::string> targets[] = {{"--rin", "2"}, {"--rins", "1-3,2,6"}, {"--all"}, {}};
  for (const auto& target : targets) {
    const std::string what = target.empty() ? "--map" : target.front();
    auto run = [&](Database& db, os::FileSystem& fs, bool dry) {
      write_file(db.dir.file("texts/map.csv"), "5,letter.txt\n6,census.txt\n");
      std::vector<std::string> args = {"add", db.dir.str()};
      if (target.empty()) {
        args.insert(args.end(), {"--map", db.dir.file("texts/map.csv")});
      } else {
        args.push_back(db.dir.file("texts/letter.txt"));
        args.insert(args.end(), target.begin(), target.end());
      }
      if (dry) args.push_back("--dry-run");
      return run_cli(fs, args);
    };
    Database dry;
    const auto posix = os::make_posix_file_system(".");
    FaultyFileSystem counting(*posix);
    const std::string before = dry.files();
    const CommandResult preview = run(dry, counting, true);
    EXPECT_EQ(counting.count(os::FileOp::write), 0) << what;
    EXPECT_EQ(counting.count(os::FileOp::sync), 0) << what;
    EXPECT_EQ(counting.count(os::FileOp::make_directory), 0) << what;
    EXPECT_EQ(dry.files(), before) << what;
    EXPECT_EQ(dry.backups(), 0) << what;

    Database real;
    const CommandResult made = run(real, *posix, false);
    EXPECT_EQ(preview.status, made.status) << what << "\n" << preview.err << made.err;
    EXPECT_NE(real.files(), before) << what;
  }
}

// A stream that, when the first bytes reach it, notes whether another
// run could lock the database then.
class LockProbe : public std::streambuf {
 public:
  explicit LockProbe(std::string indiv) : indiv_(std::move(indiv)) {}
  std::string text;
  std::optional<bool> free_at_first_write;

 protected:
  int_type overflow(int_type c) override {
    probe();
    text.push_back(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    probe();
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  void probe() {
    if (free_at_first_write) return;
    const auto fs = os::make_posix_file_system(".");
    free_at_first_write = fs->open(indiv_, os::OpenMode::read_write)->try_lock();
  }
  std::string indiv_;
};

TEST(AddDryRun, LetsGoOfTheDatabaseBeforeItSpeaks) {
  // A preview read into a pager must not keep other runs out while the
  // pager waits: what it shows goes out once the database is let go.
  Database db;
  const std::vector<std::string> args = {"add",    db.dir.str(), db.dir.file("texts/letter.txt"),
                                         "--rins", "1-5",        "--dry-run"};
  LockProbe out_buf(db.dir.file("INDIV2.DAT"));
  std::ostream out(&out_buf);
  std::ostringstream err;
  std::istringstream in;
  const auto posix = os::make_posix_file_system(".");
  cli::CommandIo io{out, err, in, *posix};
  EXPECT_EQ(cli::run_command(args, io), run_cli(args).status);
  EXPECT_EQ(out_buf.free_at_first_write, std::optional<bool>(true));
  EXPECT_EQ(out_buf.text, run_cli(args).out);
}

TEST(AddDryRun, SaysThatARunWouldTakeThePlaceOfOneCutShort) {
  // A run killed once it has written: the latest run is cut short.
  const Database untouched;
  const auto posix = os::make_posix_file_system(".");
  for (int nth = 1;; ++nth) {
    Database db;
    FaultyFileSystem faulty(*posix);
    faulty.kill_at(nth);
    run_cli(faulty, {"add", db.dir.str(), db.dir.file("texts/letter.txt"), "--all", "--yes"});
    ASSERT_TRUE(faulty.killed()) << "no point of the run left it cut short";
    if (db.files() == untouched.files()) continue;
    const std::string resume = "quillet resume " + db.dir.str() + " finishes it";
    const CommandResult dry =
        run_cli({"add", db.dir.str(), db.dir.file("texts/census.txt"), "--rin", "1", "--dry-run"});
    EXPECT_NE(dry.err.find(resume + ", and a new run would take its place as the one to resume"),
              std::string::npos)
        << dry.err;
    const CommandResult made =
        run_cli({"add", db.dir.str(), db.dir.file("texts/census.txt"), "--rin", "1", "--yes"});
    EXPECT_NE(made.err.find(resume + ", and a new run now takes its place as the one to resume"),
              std::string::npos)
        << made.err;
    return;
  }
}

}  // namespace
}  // namespace quillet::testing
