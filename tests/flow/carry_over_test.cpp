// carry_over: the values that survive a reset through REPEAT.$$$, for the
// next individual of a run and for the next run.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "flow/flow_fixture.h"
#include "flow/flow_steps.h"
#include "flow/repeat_file.h"
#include "os/file_error.h"

namespace quillet::flow {
namespace {

using testing::Stop;
namespace fs = std::filesystem;

// Keeps a copy of what was read back from every file it opens, so that a
// test sees REPEAT.$$$ as it stood on disk after carry_over removed it.
class ReadRecorder : public os::FileSystem {
 public:
  explicit ReadRecorder(os::FileSystem& real) : real_(real) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    return std::make_unique<Recorded>(real_.open(path, mode), read);
  }
  void remove(const std::string& path) override { real_.remove(path); }
  os::Found find(const std::string& path) override { return real_.find(path); }

  std::string read;

 private:
  class Recorded : public os::BorrowedFile {
   public:
    Recorded(std::unique_ptr<os::File> real, std::string& read)
        : BorrowedFile(*real), real_(std::move(real)), read_(read) {}
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      const std::size_t n = real_->read_at(offset, out);
      read_.append(reinterpret_cast<const char*>(out.data()), n);
      return n;
    }
    void close() override { real_->close(); }

   private:
    std::unique_ptr<os::File> real_;
    std::string& read_;
  };
  os::FileSystem& real_;
};

struct CarryOverTest : FlowTest {
  CarryOverTest() {
    s.session.trap_armed = true;
    ProgramState& st = s.state();
    set_locations(st);
    st.repeat_choice = state::RepeatChoice::same_database_same_text;
    st.text_line_count = 3;
    // Not carried:
    st.last_key = "Y";
    st.month_names[1] = "Jan";
    st.date_qualifiers[0] = "Bef";
    st.data_dir_field = {3, 47};
    st.text_dir_field = {5, 47};
    st.text_name_field = {7, 47};
  }

  void hold_group_list() {
    ProgramState& st = s.state();
    st.target = notes::Target::group;
    st.rin_list[0] = 2;
    st.rin_list[1] = 2;
    st.rin_list[2] = 2;
    st.rin_list[3] = 3;
    st.group_stop_rin = 3;
    st.group_next = 3;
    st.current_rin = 2;
    st.last_rin = 3;
  }

  bool repeat_file_left() const { return fs::exists(fs::symlink_status(s.file("REPEAT.$$$"))); }

  // The values not carried are back at their start values.
  void expect_uncarried_reset() const {
    const ProgramState& st = s.session.st;
    EXPECT_EQ(st.text_dir, "");
    EXPECT_EQ(st.last_key, "");
    EXPECT_EQ(st.month_names, ProgramState{}.month_names);
    EXPECT_EQ(st.date_qualifiers, ProgramState{}.date_qualifiers);
    EXPECT_EQ(st.data_dir_field, console::EntryField{});
    EXPECT_EQ(st.text_dir_field, console::EntryField{});
    EXPECT_EQ(st.text_name_field, console::EntryField{});
  }
};

TEST_F(CarryOverTest, AGroupRunGoesBackToTheEngineWithEveryListEntry) {
  hold_group_list();
  s.write("PAF/INDIV2.DAT", "x");
  s.session.files.indiv = s.fs.open("PAF/INDIV2.DAT", os::OpenMode::read_write);
  s.con.place_cursor(12, 1);
  s.con.put_text("progress");
  const CarriedValues before = carried_values(s.state());

  EXPECT_EQ(carry_over(s.session), Step::append_notes);

  EXPECT_EQ(carried_values(s.state()), before);
  const auto& list = s.state().rin_list;
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(list[3], 3);
  for (std::size_t i = 4; i < list.size(); ++i) EXPECT_EQ(list[i], 0) << "position " << i + 1;
  expect_uncarried_reset();
  EXPECT_FALSE(s.session.files.indiv);  // every file is closed
  EXPECT_TRUE(s.session.trap_armed);
  EXPECT_EQ(s.row(12), "progress");  // the screen is not cleared
  EXPECT_FALSE(repeat_file_left());
}

TEST_F(CarryOverTest, AnAllIndividualsRunGoesBackToTheEngine) {
  ProgramState& st = s.state();
  st.target = notes::Target::all;
  st.current_rin = 8;
  st.last_rin = 250;
  const CarriedValues before = carried_values(st);
  EXPECT_EQ(carry_over(s.session), Step::append_notes);
  EXPECT_EQ(carried_values(s.state()), before);
  EXPECT_FALSE(repeat_file_left());
}

TEST_F(CarryOverTest, TheFileOnDiskHoldsTheCarriedValuesLineByLine) {
  hold_group_list();
  // Line 1: the six texts and four numbers; then the 200 list positions
  // (a group list is held); then target_kind, text_line_count, text_name
  // and repeat_choice.
  std::string expected =
      "\"PAF\\indiv2.dat\",\"PAF\\notes2.dat\",\"TXT\\NOTES.TXT\",\"PAF\\name2.dat\","
      "\"PAF\\marr2.dat\",\"PAF\\\",2,3,3,3\r\n"
      "2\r\n2\r\n2\r\n3\r\n";
  for (int position = 5; position <= 200; ++position) expected += "0\r\n";
  expected += "\"G\",3,\"NOTES.TXT\",1\r\n";
  ReadRecorder recorder(s.fs);
  state::Session session(s.con, recorder);
  session.st = s.state();
  EXPECT_EQ(carry_over(session), Step::append_notes);
  EXPECT_EQ(recorder.read, expected);
}

TEST_F(CarryOverTest, BetweenRunsTheRunsOwnValuesAreDroppedAndTheScreenCleared) {
  hold_group_list();
  s.state().target = notes::Target::none;  // finish_run and the repeat menu empty it
  s.state().text_path.clear();             // repeat choice 2
  s.state().repeat_choice = state::RepeatChoice::same_database_new_text;
  s.con.put_text("menu");

  EXPECT_EQ(carry_over(s.session), Step::location_screen);

  const ProgramState& st = s.state();
  EXPECT_EQ(st.current_rin, 0);
  EXPECT_EQ(st.last_rin, 0);
  EXPECT_EQ(st.text_line_count, 0);
  EXPECT_EQ(st.target, notes::Target::none);
  EXPECT_EQ(st.text_name, "");
  EXPECT_EQ(st.db.indiv, "PAF\\indiv2.dat");
  EXPECT_EQ(st.db.notes, "PAF\\notes2.dat");
  EXPECT_EQ(st.db.data_dir, "PAF\\");
  EXPECT_EQ(st.text_path, "");
  EXPECT_EQ(st.repeat_choice, state::RepeatChoice::same_database_new_text);
  // The group list survives until the next group selection replaces it.
  EXPECT_EQ(st.group_stop_rin, 3);
  EXPECT_EQ(st.group_next, 3);
  EXPECT_EQ(st.rin_list[3], 3);
  expect_uncarried_reset();
  EXPECT_TRUE(screen_blank(s));
  EXPECT_FALSE(repeat_file_left());
}

TEST_F(CarryOverTest, TextsWithDoubleQuotesSurvive) {
  ProgramState& st = s.state();
  st.target = notes::Target::all;
  st.db.data_dir = "my \"old\" PAF\\";
  st.db.indiv = st.db.data_dir + "indiv2.dat";
  st.text_name = "\"quoted\".txt";
  st.text_path = "TXT\\" + st.text_name;
  const CarriedValues before = carried_values(st);
  EXPECT_EQ(carry_over(s.session), Step::append_notes);
  EXPECT_EQ(carried_values(s.state()), before);
}

TEST_F(CarryOverTest, ASymbolicLinkNamedRepeatIsReplacedNotWrittenThrough) {
  s.write("precious.txt", "keep me");
  fs::create_symlink("precious.txt", s.file("REPEAT.$$$"));
  s.state().target = notes::Target::all;
  const CarriedValues before = carried_values(s.state());
  EXPECT_EQ(carry_over(s.session), Step::append_notes);
  EXPECT_EQ(carried_values(s.state()), before);
  EXPECT_EQ(testing::read_file(s.file("precious.txt")), "keep me");
  EXPECT_FALSE(repeat_file_left());
}

// Without an old REPEAT.$$$ nothing is removed before it is created: the
// one removal is the deletion after it was read back.
TEST_F(CarryOverTest, NothingIsRemovedBeforeTheCreateWhenNoOldFileStands) {
  s.state().target = notes::Target::all;
  EXPECT_EQ(carry_over(s.session), Step::append_notes);
  EXPECT_EQ(s.fs.count(os::FileOp::remove), 1);
  EXPECT_EQ(s.fs.count(os::FileOp::open), 2);
  EXPECT_FALSE(repeat_file_left());
}

TEST_F(CarryOverTest, ALongerStaleRepeatFileIsReplacedWhole) {
  s.write("REPEAT.$$$", std::string(5000, 'z'));
  s.state().target = notes::Target::all;
  const CarriedValues before = carried_values(s.state());
  EXPECT_EQ(carry_over(s.session), Step::append_notes);
  EXPECT_EQ(carried_values(s.state()), before);
  EXPECT_FALSE(repeat_file_left());
}

// REPEAT.$$$ is made in the current folder, which the user did not choose
// and may not be able to write: every failure with it names the folder.
TEST_F(CarryOverTest, AFailureWithRepeatSaysWhatFailedAndWaitsForRestartOrQuit) {
  struct Case {
    const char* what;
    os::FileOp op;
    int nth;
    bool old_file = false;  // a REPEAT.$$$ stands there already
    const char* says = "";
  };
  const Case cases[] = {
      {"removing the old file", os::FileOp::remove, 1, true, "Could not delete"},
      {"creating it", os::FileOp::open, 1, false, "Could not create"},
      {"creating it after removing the old file", os::FileOp::open, 2, true, "Could not create"},
      {"writing it", os::FileOp::write, 1, false, "Could not write"},
      {"closing it", os::FileOp::close, 1, false, "Could not close"},
      {"opening it again", os::FileOp::open, 2, false, "Could not open"},
      {"reading it", os::FileOp::read, 1, false, "Could not read"},
      {"deleting it", os::FileOp::remove, 1, false, "Could not delete"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    if (c.old_file) fresh.write("REPEAT.$$$", "stale");
    fresh.session.trap_armed = true;
    fresh.session.current_folder = "/";
    fresh.state().text_path = "T.TXT";
    fresh.con.place_cursor(10, 10);
    fresh.con.put_text("as it was");
    fresh.fs.fail(c.op, c.nth);
    fresh.type("x1\r ");
    fresh.press(console::scan_key(console::scan::kEnd));
    ASSERT_EQ(fresh.run(Step::carry_over), Stop::waiting_for_key) << c.what;
    EXPECT_EQ(fresh.last_step(), Step::restart_or_quit) << c.what;
    // The screen as it was, and below it what failed and the prompt.
    EXPECT_EQ(fresh.row(10), "         as it was") << c.what;
    EXPECT_EQ(fresh.row(23), std::string(c.says) + " REPEAT.$$$ in /: Input/output error")
        << c.what;
    EXPECT_EQ(fresh.row(25), std::string(24, ' ') + "<R>estart or <Q>uit ?") << c.what;
    EXPECT_EQ(fresh.tones(), 1) << c.what;
    EXPECT_EQ(fresh.term.keys_left(), 0u) << c.what;
    EXPECT_FALSE(std::filesystem::exists(fresh.file("REPEAT.$$$"))) << c.what << ": left behind";
  }
}

// The message as the system gives it, and a folder the program could not
// name.
TEST_F(CarryOverTest, AFolderThatCannotBeWrittenIsNamedWithTheSystemsReason) {
  struct Case {
    std::string folder;
    const char* row23;
  };
  const Case cases[] = {
      {"/", "Could not create REPEAT.$$$ in /: Permission denied"},
      {"", "Could not create REPEAT.$$$ in the current folder: Permission denied"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.session.trap_armed = true;
    fresh.session.current_folder = c.folder;
    fresh.fs.fail(os::FileOp::open, 1, EACCES);
    ASSERT_EQ(fresh.run(Step::carry_over), Stop::waiting_for_key) << c.folder;
    EXPECT_EQ(fresh.row(23), c.row23);
  }
}

}  // namespace
}  // namespace quillet::flow
