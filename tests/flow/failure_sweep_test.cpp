// Every file call of a whole run fails in turn, through the program's steps
// and its trap: an "A" run over eight individuals whose chains have every
// shape, and a "G" run that names one RIN twice. Each call fails once with
// EIO, once with ENOSPC, and each write also as a short write followed by
// an error. After each failure the database is, byte for byte, what the
// first few individuals of the run would have made of it (each individual
// holds its old notes or its old notes and the text, and those with the
// text are a prefix of the run), it passes the consistency check, no
// REPEAT.$$$ is left, and R followed by the whole run again gives the
// bytes that the same prefix and a whole run without failure give.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "os/file_error.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using os::FileOp;
using state::Step;

// Chains of every shape: none, ending in a first half, ending in a second
// half, several blocks, a last block full to its end (no end marker), a
// block without text, and none again.
void write_database(const std::string& dir) {
  PafFixture db;
  db.individual("ONE");
  db.individual("TWO").notes({"first", "second"});
  db.individual("THREE").notes({std::string(200, 't')});
  db.individual("FOUR").notes({std::string(250, 'f'), "", std::string(240, 'g'), "end"});
  db.individual("FIVE").notes_ref(30);
  db.raw_block(30, linked(0, "\x01" + std::string(253, 'v')));
  db.individual("SIX").notes({});
  db.individual("SEVEN");
  db.individual("EIGHT").notes({"eight"});
  db.write(dir);
}

const char* const kText =
    "AB\r\n\r\nA line long enough to need a block of its own "
    "............................................................"
    "............................................................"
    "............................................................\r\n";

struct SweptRun {
  const char* name;
  const char* kind;
  std::vector<notes::Rin> rins;  // in the order the run takes them
};

const SweptRun kRuns[] = {
    {"all individuals", "A", {1, 2, 3, 4, 5, 6, 7, 8}},
    {"a group naming RIN 2 twice", "G", {2, 2, 5, 8}},
};

// Sets the session up for a run of `kind` from its first RIN, as the
// selection leaves it; kind "" is a run for `rins[0]` alone.
void prepare(ScreenSession& ss, const std::string& kind, const std::vector<notes::Rin>& rins) {
  auto& st = ss.state();
  st = {};
  st.db.data_dir = "";
  st.db.indiv = "indiv2.dat";
  st.db.names = "name2.dat";
  st.db.marriages = "marr2.dat";
  st.text_path = "text.txt";
  st.text_name = "TEXT.TXT";
  st.repeat_choice = state::RepeatChoice::same_database_same_text;
  st.target = target_of_key(kind);
  st.current_rin = rins.front();
  if (kind == "G") {
    for (std::size_t i = 0; i < rins.size(); ++i) st.rin_list[i] = rins[i];
    st.group_stop_rin = rins.back();
    st.group_next = 2;
  }
  ss.session.trap_armed = true;
}

// Runs to the completion question; false when the run stopped elsewhere.
bool run_whole(ScreenSession& ss, const std::string& kind, const std::vector<notes::Rin>& rins) {
  prepare(ss, kind, rins);
  return ss.run(Step::append_notes) == Stop::waiting_for_key && ss.last_step() == Step::finish_run;
}

std::string database_bytes(const ScreenSession& ss) {
  std::string all;
  for (const char* name : {"INDIV2.DAT", "NOTES2.DAT", "NAME2.DAT", "MARR2.DAT"}) {
    all += read_file(ss.file(name));
    all += '|';
  }
  return all;
}

struct Expected {
  std::vector<std::string> prefix;      // [d]: after the run's first d individuals
  std::vector<std::string> then_whole;  // [d]: and then a whole run
};

Expected expected_for(const SweptRun& run) {
  Expected e;
  for (std::size_t d = 0; d <= run.rins.size(); ++d) {
    ScreenSession ss;
    ss.fs.skip_device_syncs();
    write_database(ss.dir.str());
    ss.write("TEXT.TXT", kText);
    for (std::size_t i = 0; i < d; ++i) {
      EXPECT_TRUE(run_whole(ss, "", {run.rins[i]})) << ss.screen();
    }
    e.prefix.push_back(database_bytes(ss));
    ss.session.files.close_all();
    EXPECT_TRUE(run_whole(ss, run.kind, run.rins)) << ss.screen();
    e.then_whole.push_back(database_bytes(ss));
  }
  return e;
}

struct Fault {
  int code;
  std::size_t partial;  // bytes of a failing write that reach the file
};

// Kept whole: one loop over every failing call, with its checks.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(FailureSweep, EveryFailedFileCallLeavesAPrefixOfTheRunAndRestartsClean) {
  const FileOp kOps[] = {FileOp::open,  FileOp::read,   FileOp::write, FileOp::length, FileOp::sync,
                         FileOp::close, FileOp::remove, FileOp::find,  FileOp::lock};
  for (const SweptRun& run : kRuns) {
    SCOPED_TRACE(run.name);
    const Expected expected = expected_for(run);
    int failures = 0;
    for (FileOp op : kOps) {
      std::vector<Fault> faults = {{EIO, 0}, {ENOSPC, 0}};
      if (op == FileOp::write) faults.push_back({EIO, 100});
      for (const Fault& fault : faults) {
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(os::op_name(op)) + " " + std::to_string(nth) + " errno " +
                       std::to_string(fault.code) + " partial " + std::to_string(fault.partial));
          ScreenSession ss;
          ss.fs.skip_device_syncs();
          write_database(ss.dir.str());
          ss.write("TEXT.TXT", kText);
          ss.fs.fail(op, nth, fault.code, fault.partial);
          const int before = ss.fs.count(op);
          prepare(ss, run.kind, run.rins);
          const Stop stop = ss.run(Step::append_notes);
          const bool fired = ss.fs.count(op) - before >= nth;
          ss.fs.clear_failure();
          if (!fired) break;
          ASSERT_LT(nth, 400) << "the run never ended";
          ASSERT_EQ(stop, Stop::waiting_for_key);

          const std::string now = database_bytes(ss);
          std::size_t d = 0;
          while (d < expected.prefix.size() && expected.prefix[d] != now) ++d;
          ASSERT_LT(d, expected.prefix.size()) << "not what any prefix of the run gives";
          EXPECT_EQ(check_database(ss.dir.str()), std::vector<std::string>{});
          EXPECT_FALSE(std::filesystem::exists(ss.file("REPEAT.$$$")));
          if (ss.last_step() != Step::restart_or_quit) continue;  // a failure ignored
          ++failures;
          // The trap says what failed, on its own rows.
          EXPECT_EQ(ss.row(23).rfind("Could not ", 0), 0u) << ss.screen();

          ss.type("R");
          ASSERT_EQ(ss.run(Step::restart_or_quit, Step::location_screen), Stop::ended);
          ASSERT_TRUE(run_whole(ss, run.kind, run.rins)) << ss.screen();
          EXPECT_EQ(database_bytes(ss), expected.then_whole[d]) << "after R and a whole run";
        }
      }
    }
    EXPECT_GT(failures, 100);
  }
}

}  // namespace
}  // namespace quillet::testing
