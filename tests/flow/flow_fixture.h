// What the flow's screen tests share: a whole session over the memory
// terminal, a small PAF database and text file in its current directory,
// and the few words the tests are written in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "flow/step_loop.h"
#include "state/step.h"
#include "support/screen_session.h"

namespace quillet::flow {

struct FlowTest : ::testing::Test {
  testing::ScreenSession s;

  // INDIV2.DAT with its header and one individual, NOTES2.DAT with its
  // header and an empty block 1: enough for the location checks and for
  // the note file check that follows them.
  void make_database(const std::string& dir = "PAF") {
    s.write(dir + "/INDIV2.DAT", std::string(2 * 92, '\0'));
    s.write(dir + "/NOTES2.DAT", std::string(4 * 128, '\0'));
  }
  void make_text(const std::string& path = "TXT/NOTES.TXT",
                 std::string_view bytes = "first line\r\nsecond line\r\n") {
    s.write(path, bytes);
  }

  // The locations of a run that entered PAF\ and TXT\NOTES.TXT, as the
  // location screen leaves them in ProgramState.
  static void set_locations(ProgramState& st) {
    st.db.data_dir = "PAF\\";
    st.db.indiv = "PAF\\indiv2.dat";
    st.db.names = "PAF\\name2.dat";
    st.db.marriages = "PAF\\marr2.dat";
    st.db.notes = "PAF\\notes2.dat";
    st.text_dir = "TXT\\";
    st.text_name = "NOTES.TXT";
    st.text_path = "TXT\\NOTES.TXT";
  }

  // The three location entries, each ended with Enter.
  void enter_locations(std::string_view data_dir, std::string_view text_dir,
                       std::string_view text_name) {
    s.enter(data_dir);
    s.enter(text_dir);
    s.enter(text_name);
  }

  // A row as it shows with `text` starting at column `col`.
  static std::string at_col(int col, std::string_view text) {
    return std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text);
  }

  // Every row of the screen is blank.
  static bool screen_blank(const testing::ScreenSession& session) {
    for (int r = 1; r <= console::kRows; ++r) {
      if (!session.row(r).empty()) return false;
    }
    return true;
  }
};

}  // namespace quillet::flow
