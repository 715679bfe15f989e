// The location screen: which parts appear, how entries are completed, the
// not-found, empty-name and bad-path recoveries, and the confirmation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "flow/flow_fixture.h"
#include "notes/write_guard.h"
#include "support/temp_dir.h"

namespace quillet::flow {
namespace {

using console::kBright;
using console::kPlain;
using testing::Stop;

// The three labels are 32 characters each, so one drawn from column 14 ends at column 45, column
// 46 is blank and the entry begins at column 47. Expected rows are built as label, one space and
// field text; a label of another length would shift the columns and widths used below.
constexpr const char* kDataLabel = "Drive:\\path\\ of PAF Data Files :";
constexpr const char* kTextDirLabel = "Drive\\Path\\ of input Text File :";
constexpr const char* kTextNameLabel = "Name.ext of input Text File    :";

using LocationTest = FlowTest;

// Types `line` and Enter as a UTF-8 terminal delivers it: a character
// beyond ASCII is one key of its UTF-8 bytes.
void type_utf8(testing::ScreenSession& s, std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    // A byte whose top two bits are 10 continues the character before it, so n grows over such
    // bytes: \xe2\x82\xac becomes one key of three bytes, a plain letter one key of one byte.
    // Since n starts at 1, the loop advances even on a stray continuation byte.
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xc0) == 0x80) ++n;
    s.press(console::Key(line.substr(i, n)));
    i += n;
  }
  // Sent for an empty line too, which is how the empty entry of a case table reaches the screen as
  // a bare Enter.
  s.press("\r");
}

// Four combinations of kept and missing locations are run from the location screen with no keys
// queued, so the step the run stops in is the first question it had to ask. With both kept it gets
// past the screen to the target choice.
TEST_F(LocationTest, OnlyTheEmptyLocationsAreAsked) {
  struct Case {
    const char* what;
    bool indiv_kept;
    bool text_kept;
    Step waits_in;
  };
  const Case cases[] = {
      {"both empty", false, false, Step::data_entry},
      {"data base kept", true, false, Step::text_entry},
      {"text file kept", false, true, Step::data_entry},
      {"both kept", true, true, Step::target_choice},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    // An empty path marks a location as still to be asked; a filled one is taken as kept, although
    // no such file is written here.
    fresh.state().db.indiv = c.indiv_kept ? "PAF\\indiv2.dat" : "";
    fresh.state().text_path = c.text_kept ? "T.TXT" : "";
    fresh.state().repeat_choice =
        state::RepeatChoice::same_database_same_text;  // the same data base: no note file check
    fresh.run(Step::location_screen);
    EXPECT_EQ(fresh.last_step(), c.waits_in) << c.what;

    EXPECT_EQ(fresh.row(3), c.indiv_kept ? "" : at_col(14, kDataLabel)) << c.what;
    EXPECT_EQ(fresh.row(5), c.text_kept ? "" : at_col(14, kTextDirLabel)) << c.what;
    EXPECT_EQ(fresh.row(7), c.text_kept ? "" : at_col(14, kTextNameLabel)) << c.what;
    if (!c.indiv_kept) {
      // 33 columns are the 32 of the label and the blank before the field, columns 14 to 46.
      EXPECT_TRUE(fresh.all_colour(3, 14, 33, kPlain)) << c.what;
      // The field's row and first column are kept in the state when the label is drawn, one column
      // after the blank at 46.
      EXPECT_EQ(fresh.state().data_dir_field, (console::EntryField{3, 47})) << c.what;
    }
    if (!c.text_kept) {
      EXPECT_TRUE(fresh.all_colour(5, 14, 33, kPlain)) << c.what;
      EXPECT_EQ(fresh.state().text_dir_field, (console::EntryField{5, 47})) << c.what;
      EXPECT_EQ(fresh.state().text_name_field, (console::EntryField{7, 47})) << c.what;
    }
  }
}

// Only the data directory is queued. With text_path already set, the run goes from the data check
// straight to the target choice, and the rows of the text fields stay blank.
TEST_F(LocationTest, AKeptTextFileSkipsTheConfirmationAfterTheDataCheck) {
  make_database();
  s.state().text_path = "TXT\\NOTES.TXT";  // repeat choice 3
  s.state().repeat_choice = state::RepeatChoice::new_database_same_text;
  s.session.trap_armed = true;
  s.enter("PAF");
  s.run(Step::location_screen);
  EXPECT_EQ(s.last_step(), Step::target_choice) << s.screen();
  EXPECT_EQ(s.state().db.indiv, "PAF\\indiv2.dat");
  EXPECT_EQ(s.state().last_key, "");  // no question was asked
  EXPECT_EQ(s.row(5), "");
}

// A separator is added only where the entry does not end in one, and it copies the last one typed:
// a/b gives a/b/, a/b\c gives a/b\c\, and an entry without any gets a backslash. An empty entry
// stays empty in the state while the field shows "default".
TEST_F(LocationTest, DataDirectoryIsCompletedAndShownInTheField) {
  struct Case {
    const char* typed;
    const char* data_file;  // where the test puts INDIV2.DAT
    const char* data_dir;
    const char* field;
  };
  const Case cases[] = {
      {"", "INDIV2.DAT", "", "default"},
      {"PAF", "PAF/INDIV2.DAT", "PAF\\", "PAF\\"},
      {"PAF\\", "PAF/INDIV2.DAT", "PAF\\", "PAF\\"},
      {"PAF/", "PAF/INDIV2.DAT", "PAF/", "PAF/"},
      {"paf\\sub", "paf/sub/Indiv2.Dat", "paf\\sub\\", "paf\\sub\\"},
      {"w1", "w1/INDIV2.DAT", "w1\\", "w1\\"},  // no drive letters: short entries too
      {"w1/", "w1/INDIV2.DAT", "w1/", "w1/"},
      {"a\\b", "a/b/INDIV2.DAT", "a\\b\\", "a\\b\\"},
      {"a/b", "a/b/INDIV2.DAT", "a/b/", "a/b/"},
      {"a/b\\c", "a/b/c/INDIV2.DAT", "a/b\\c\\", "a/b\\c\\"},
      {"d\xc3\xa4t\xc3\xa4", "d\xc3\xa4t\xc3\xa4/INDIV2.DAT", "d\xc3\xa4t\xc3\xa4\\",
       "d\x84t\x84\\"},
      {"d\xe2\x82\xac/", "d\xe2\x82\xac/INDIV2.DAT", "d\xe2\x82\xac/", "d?/"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write(c.data_file, "individuals");
    // The cases beyond ASCII need one key per character. On the screen such a character takes one
    // column: \xc3\xa4 is shown as the single byte \x84, and one that has no such byte as a
    // question mark, while data_dir keeps the UTF-8 bytes.
    type_utf8(fresh, c.typed);
    ASSERT_EQ(fresh.run(Step::start_over), Stop::waiting_for_key);
    // Waiting for the text entry shows that the data check passed, since a refusal would have
    // stopped in data_reenter.
    EXPECT_EQ(fresh.last_step(), Step::text_entry) << c.typed << "\n" << fresh.screen();

    const ProgramState& st = fresh.state();
    EXPECT_EQ(st.db.data_dir, c.data_dir);
    // The three paths use fixed lower-case names whatever the case on disk: Indiv2.Dat in paf/sub
    // is found, yet the path kept is paf\sub\indiv2.dat.
    EXPECT_EQ(st.db.indiv, std::string(c.data_dir) + "indiv2.dat");
    EXPECT_EQ(st.db.names, std::string(c.data_dir) + "name2.dat");
    EXPECT_EQ(st.db.marriages, std::string(c.data_dir) + "marr2.dat");
    EXPECT_EQ(fresh.row(3), at_col(14, kDataLabel) + " " + c.field) << c.typed;
    EXPECT_TRUE(fresh.all_colour(3, 47, static_cast<int>(std::string(c.field).size()), kBright));
  }
}

// "~" alone or before a separator is the home directory; the field shows
// the entry as completed, the path reaches the file under the home.
TEST_F(LocationTest, ATildeIsTheHomeDirectory) {
  struct Case {
    const char* typed;
    const char* data_file;  // under the session's directory
    const char* data_dir;
  };
  const Case cases[] = {
      {"~", "home/INDIV2.DAT", "~/"},
      {"~/x", "home/x/INDIV2.DAT", "~/x/"},
      {"~\\x", "home/x/INDIV2.DAT", "~\\x\\"},
      {"~x", "~x/INDIV2.DAT", "~x\\"},  // a directory called ~x
  };
  // The value is copied before the loop replaces HOME, because setenv may invalidate what getenv
  // returned. Afterwards the pointer is only compared with null, to tell an unset HOME from an
  // empty one.
  const char* saved = std::getenv("HOME");
  const std::string saved_home = saved != nullptr ? saved : "";
  // HOME is pointed into each session's own directory, so the file is found there only if the
  // tilde is resolved. A lone "~" is completed with a slash, "~\x" with the backslash it already
  // uses, and "~x" is an ordinary name that gets a backslash.
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write(c.data_file, "individuals");
    ::setenv("HOME", fresh.file("home").c_str(), 1);
    fresh.enter(c.typed);
    fresh.run(Step::start_over);
    EXPECT_EQ(fresh.last_step(), Step::text_entry) << c.typed << "\n" << fresh.screen();
    EXPECT_EQ(fresh.state().db.data_dir, c.data_dir);
    EXPECT_EQ(fresh.row(3), at_col(14, kDataLabel) + " " + c.data_dir) << c.typed;
  }
  // HOME belongs to the whole process, so it is put back for the tests that follow, or removed if
  // it was not set. The loop uses EXPECT throughout: a failing ASSERT would return from the test
  // before this point.
  if (saved != nullptr) {
    ::setenv("HOME", saved_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// The text directory follows the completion rule of the data directory. The name is kept as typed,
// so text_path is the completed directory plus "notes.txt" even though the file on disk is
// NOTES.TXT.
TEST_F(LocationTest, TextDirectoryIsCompletedAndShownInTheField) {
  struct Case {
    const char* typed;
    const char* text_file;
    const char* text_dir;
    const char* field;
  };
  const Case cases[] = {
      {"", "NOTES.TXT", "", "default"},
      {"TXT", "TXT/NOTES.TXT", "TXT\\", "TXT\\"},
      {"TXT/", "TXT/NOTES.TXT", "TXT/", "TXT/"},
      {"ab", "ab/NOTES.TXT", "ab\\", "ab\\"},
      {"/tmp-like/t", "/tmp-like/t/NOTES.TXT", "/tmp-like/t/", "/tmp-like/t/"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write("PAF/INDIV2.DAT", "individuals");
    // A leading slash marks the case of an absolute path, which is known only once the session has
    // its directory. There /tmp-like/t is typed as the full path of tmp-like/t inside that
    // directory, and the file is written without the slash so that it lands in the same place.
    const bool absolute = c.text_file[0] == '/';
    const std::string typed =
        absolute ? fresh.file(std::string(c.typed).substr(1)) : std::string(c.typed);
    fresh.write(absolute ? std::string(c.text_file).substr(1) : c.text_file, "a line\r\n");
    fresh.enter("PAF");
    fresh.enter(typed);
    fresh.enter("notes.txt");  // found without regard to case
    fresh.run(Step::start_over);
    EXPECT_EQ(fresh.last_step(), Step::confirm_locations) << c.typed << "\n" << fresh.screen();

    // The absolute path is typed with slashes, so it is completed with a slash, not a backslash.
    const std::string text_dir = absolute ? typed + "/" : std::string(c.text_dir);
    const std::string field = absolute ? typed + "/" : std::string(c.field);
    EXPECT_EQ(fresh.state().text_dir, text_dir);
    EXPECT_EQ(fresh.state().text_name, "notes.txt");
    EXPECT_EQ(fresh.state().text_path, text_dir + "notes.txt");
    // The field begins at column 47 of an 80-column row, which leaves 34 columns. A longer
    // directory, as the absolute one may be, is cut on the screen only; text_dir above holds it
    // whole.
    EXPECT_EQ(fresh.row(5), (at_col(14, kTextDirLabel) + " " + field).substr(0, 80)) << c.typed;
    EXPECT_EQ(fresh.row(7), at_col(14, kTextNameLabel) + " notes.txt");
    EXPECT_TRUE(fresh.all_colour(5, 47, std::min(34, static_cast<int>(field.size())), kBright));
  }
}

// An INDIV2.DAT that is missing or has no bytes counts as no database, and a NOTES2.DAT of 512
// bytes does not stand in for it. Each case sounds one tone and waits for R or Q.
TEST_F(LocationTest, MissingOrEmptyDataFileAsksToReenterOrQuit) {
  struct Case {
    const char* what;
    const char* file;  // written before the check, or none
    std::size_t length;
  };
  const Case cases[] = {
      {"no such file", nullptr, 0},
      {"empty file", "PAF/INDIV2.DAT", 0},
      {"only the other files", "PAF/NOTES2.DAT", 512},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    // The directory exists in each case, so the message is about the data file; a missing
    // directory gives the "Path" message instead.
    std::filesystem::create_directory(fresh.file("PAF"));
    if (c.file != nullptr) fresh.write(c.file, std::string(c.length, '\0'));
    fresh.enter("PAF");
    ASSERT_EQ(fresh.run(Step::start_over), Stop::waiting_for_key);
    EXPECT_EQ(fresh.last_step(), Step::data_reenter) << c.what;
    EXPECT_EQ(fresh.tones(), 1) << c.what;
    EXPECT_EQ(fresh.row(10), at_col(22, "PAF DATA not found at PAF\\")) << c.what;
    EXPECT_TRUE(fresh.all_colour(10, 22, 26, kBright)) << c.what;
    EXPECT_EQ(fresh.row(12), at_col(26, "<R>e-enter or <Q>uit ?")) << c.what;
    EXPECT_EQ(fresh.colour(12, 26), kPlain);
    // The prompt starts at column 26 with "<", which puts the R at 27 and the Q at 41. Only these
    // two key letters are checked as bright.
    EXPECT_EQ(fresh.colour(12, 27), kBright);
    EXPECT_EQ(fresh.colour(12, 41), kBright);
    EXPECT_EQ(fresh.con.row(), 13);
    // The check created nothing and left an empty file in place.
    if (c.file == nullptr) {
      EXPECT_TRUE(std::filesystem::is_empty(fresh.file("PAF"))) << c.what;
    } else {
      EXPECT_EQ(testing::read_file(fresh.file(c.file)), std::string(c.length, '\0')) << c.what;
    }
  }
}

TEST_F(LocationTest, ReenteringTheDataDirectoryErasesTheMessageAndTheField) {
  std::filesystem::create_directory(s.file("EMPTY"));
  make_database();
  s.enter("EMPTY");
  s.type("xR");  // keys outside RrQq are ignored
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::data_entry);
  EXPECT_EQ(s.row(3), at_col(14, kDataLabel));
  EXPECT_EQ(s.row(10), "");
  EXPECT_EQ(s.row(12), "");
  EXPECT_EQ(s.con.colour(), kBright);  // the entry is bright

  s.enter("PAF");
  // The second run takes up the step where the first one stopped, so the new entry is made on the
  // screen left by the erased message.
  s.run(Step::data_entry);
  EXPECT_EQ(s.last_step(), Step::text_entry);
  EXPECT_EQ(s.state().db.indiv, "PAF\\indiv2.dat");
}

// When the directory itself cannot be used, the message names the path instead of the missing
// data. A plain file under that name is reported the same way as a name that does not exist.
TEST_F(LocationTest, ADataDirectoryThatCannotBeUsedGivesThePathMessage) {
  struct Case {
    const char* what;
    const char* typed;
    const char* message;  // "Path " and the directory are bright
  };
  const Case cases[] = {
      {"mistyped directory", "NOPE", "Path NOPE\\ not found"},
      {"a file where the directory should be", "FILE", "Path FILE\\ not found"},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write("FILE", "not a directory");
    std::filesystem::create_directories(fresh.file("ODD/INDIV2.DAT"));
    fresh.enter(c.typed);
    ASSERT_EQ(fresh.run(Step::start_over), Stop::waiting_for_key);
    EXPECT_EQ(fresh.last_step(), Step::data_reenter) << c.what;
    EXPECT_EQ(fresh.tones(), 1) << c.what;
    EXPECT_EQ(fresh.row(10), at_col(25, c.message)) << c.what;
    const int bright = static_cast<int>(std::string(c.message).size()) - 10;
    EXPECT_TRUE(fresh.all_colour(10, 25, bright, kBright)) << c.what;
    EXPECT_TRUE(fresh.all_colour(10, 25 + bright, 10, kPlain)) << c.what;
    EXPECT_EQ(fresh.row(12), at_col(26, "<R>e-enter or <Q>uit ?")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(fresh.file("NOPE"))) << c.what;
  }
}

TEST_F(LocationTest, ADataFileThatCannotBeWrittenSaysSoAndWhy) {
  // INDIV2.DAT is itself made a directory: the name is found, but it cannot be opened for writing,
  // and the system's reason ends the message.
  std::filesystem::create_directories(s.file("ODD/INDIV2.DAT"));
  s.enter("ODD");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::data_reenter);
  EXPECT_EQ(s.tones(), 1);
  const std::string says = "INDIV2.DAT in ODD\\ cannot be written: Is a directory";
  // The message is centred in 80 columns. Its 52 characters leave 28, half of them on the left, so
  // it starts at column 15.
  EXPECT_EQ(s.row(10), at_col(static_cast<int>(80 - says.size()) / 2 + 1, says));
  EXPECT_EQ(s.row(12), at_col(26, "<R>e-enter or <Q>uit ?"));
  s.type("r");
  ASSERT_EQ(s.run(Step::data_reenter), Stop::waiting_for_key);
  // This message starts further left than the ones at columns 22 and 25, so erasing from a fixed
  // column of theirs would leave its beginning on the row.
  EXPECT_EQ(s.row(10), "") << "the whole message is erased";
}

TEST_F(LocationTest, AnEmptyDataDirectoryThatFailsShowsTwoBlanks) {
  // An empty entry means the current directory, so the failure has to be injected: the first find
  // reports ENOENT. The message then has nothing between "Path " and " not found", hence the two
  // blanks.
  s.fs.fail(os::FileOp::find, 1, ENOENT);
  s.enter("");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::data_reenter);
  EXPECT_EQ(s.row(10), at_col(25, "Path  not found"));
}

// An empty name is a question of its own, not a failed check: it has its own step, sounds no tone,
// and its prompt starts at column 24, without a question mark.
TEST_F(LocationTest, EmptyFileNameAsksToReenterOrQuitWithoutATone) {
  make_database();
  s.enter("PAF");
  s.enter("TXT");
  s.enter("");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::empty_name);
  EXPECT_EQ(s.tones(), 0);
  EXPECT_EQ(s.row(10), at_col(22, "You MUST enter a filename !"));
  EXPECT_TRUE(s.all_colour(10, 22, 27, kBright));
  EXPECT_EQ(s.text_at(12, 24, 22), "<R>e-enter or <Q>uit  ");
  EXPECT_EQ(s.colour(12, 25), kBright);
  EXPECT_EQ(s.colour(12, 39), kBright);
  EXPECT_TRUE(s.all_colour(12, 40, 5, kPlain));

  // F1, the 1 and Enter are passed over and only the r ends the wait, so Enter is not a default
  // answer to this question.
  s.press(console::scan_key(console::scan::kF1));
  s.type("1\rr");
  ASSERT_EQ(s.run(Step::empty_name), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::text_entry);
  EXPECT_EQ(s.row(10), "");
  EXPECT_EQ(s.row(12), "");
  EXPECT_EQ(s.row(5), at_col(14, kTextDirLabel));  // the field is erased
  EXPECT_EQ(s.row(3), at_col(14, kDataLabel) + " PAF\\");
}

TEST_F(LocationTest, ATextFileThatCannotBeAddedShowsItsPathAndWhyAndAsksAgain) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no file; "/": a folder
    std::string message;
    // Messages start at column 22 while they fit. The RTF one has 72 characters and would run past
    // column 80 from there, so it starts at 80 - 72 + 1 = 9.
    int col;
  };
  const Case cases[] = {
      {"no such file", std::nullopt, "TXT\\NOTES.TXT not found.", 22},
      {"empty file", "", "TXT\\NOTES.TXT holds no text", 22},
      {"only zero bytes", std::string(4, '\0'), "TXT\\NOTES.TXT holds no text", 22},
      {"a folder", "/", "TXT\\NOTES.TXT is a folder, not a text file", 22},
      {"a PDF", "%PDF-1.4\n", "TXT\\NOTES.TXT is a PDF document, not a text file", 22},
      // A message too long for column 22 moves left to end at the row's end.
      {"an RTF document", "{\\rtf1\\ansi Hello}",
       "TXT\\NOTES.TXT is an RTF document, not a text file; save it as plain text", 9},
  };
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write("PAF/INDIV2.DAT", "individuals");
    // The folder is always there, so a refusal concerns the file and not the path.
    std::filesystem::create_directory(fresh.file("TXT"));
    // An empty optional compares unequal to "/", so the case without a file falls through both
    // branches and nothing is written.
    if (c.bytes == "/") {
      std::filesystem::create_directory(fresh.file("TXT/NOTES.TXT"));
    } else if (c.bytes) {
      fresh.write("TXT/NOTES.TXT", *c.bytes);
    }
    fresh.enter("PAF");
    fresh.enter("TXT");
    fresh.enter("NOTES.TXT");
    ASSERT_EQ(fresh.run(Step::start_over), Stop::waiting_for_key);
    EXPECT_EQ(fresh.last_step(), Step::text_check) << c.what;
    EXPECT_EQ(fresh.tones(), 1) << c.what;
    EXPECT_EQ(fresh.row(10), at_col(c.col, c.message)) << c.what;
    EXPECT_TRUE(fresh.all_colour(10, c.col, static_cast<int>(c.message.size()), kBright)) << c.what;
    EXPECT_EQ(fresh.row(12), at_col(26, "<R>e-enter or <Q>uit ?")) << c.what;
    EXPECT_EQ(fresh.colour(12, 26), kPlain) << c.what;

    fresh.type("R");
    ASSERT_EQ(fresh.run(Step::text_check), Stop::waiting_for_key);
    EXPECT_EQ(fresh.last_step(), Step::text_entry) << c.what;
    EXPECT_EQ(fresh.row(10), "") << c.what;
    EXPECT_EQ(fresh.row(12), "") << c.what;
    EXPECT_EQ(fresh.row(5), at_col(14, kTextDirLabel)) << c.what;
    EXPECT_EQ(fresh.row(7), at_col(14, kTextNameLabel)) << c.what;
    // The check neither creates a missing file nor removes a refused one; the folder case has a
    // value too and must still exist.
    EXPECT_EQ(std::filesystem::exists(fresh.file("TXT/NOTES.TXT")), c.bytes.has_value()) << c.what;
  }
}

// A text folder that is not there is named as one, as a data directory
// is, with the choice to re-enter or quit; both fields are cleared whole.
TEST_F(LocationTest, AMissingTextFolderIsNamedAndReentered) {
  make_database();
  make_text();
  s.enter("PAF");
  s.enter("NOPE");
  // This name has 20 characters and NOTES.TXT, entered next, has 9. If the field were not cleared
  // whole, the end of the long name would show in row 7 after the second entry.
  s.enter("A_LONG_FILE_NAME.TXT");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::text_check);
  EXPECT_EQ(s.tones(), 1);
  EXPECT_EQ(s.row(10), at_col(25, "Path NOPE\\ not found"));
  EXPECT_TRUE(s.all_colour(10, 25, 10, kBright));
  EXPECT_TRUE(s.all_colour(10, 35, 10, kPlain));
  EXPECT_EQ(s.row(12), at_col(26, "<R>e-enter or <Q>uit ?"));

  s.type("R");
  s.enter("TXT");
  s.enter("NOTES.TXT");
  ASSERT_EQ(s.run(Step::text_check), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::confirm_locations);
  EXPECT_EQ(s.row(5), at_col(14, kTextDirLabel) + " TXT\\");
  EXPECT_EQ(s.row(7), at_col(14, kTextNameLabel) + " NOTES.TXT");
  EXPECT_EQ(s.row(10), at_col(17, "Is the above data correct ? [Y/N]"));
  EXPECT_EQ(s.row(12), "");

  s.type("Q");
  // The other answer is tried in a session of its own, where Q after the same refusal ends in the
  // terminated screen.
  testing::ScreenSession quit;
  quit.write("PAF/INDIV2.DAT", "individuals");
  quit.enter("PAF");
  quit.enter("NOPE");
  quit.enter("N.TXT");
  quit.type("Q");
  quit.run(Step::start_over);
  EXPECT_EQ(quit.last_step(), Step::terminated_screen);
}

// A long folder, refused, then the default: the field shows "default" and
// nothing of the folder typed before.
TEST_F(LocationTest, AFieldTypedAgainKeepsNothingOfTheLongerEntryBefore) {
  make_database();
  make_text();
  // With 51 characters the folder fills the 34 columns of its field to the end of the row, so
  // "default" alone would not cover it. The folder is created, which makes the missing file the
  // reason for the refusal.
  const std::string long_dir = "Family History/Research notes 2024/Smith of Ashford";
  std::filesystem::create_directories(s.file(long_dir));
  s.enter("PAF");
  s.enter(long_dir);
  s.enter("NOTES.TXT");  // not in that folder
  s.type("R");
  s.enter("");
  // A name may carry a folder of its own. With the directory left at its default, the file is
  // found at TXT/NOTES.TXT, and the name field shows the entry as typed.
  s.enter("TXT/NOTES.TXT");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::confirm_locations) << s.screen();
  EXPECT_EQ(s.row(5), at_col(14, kTextDirLabel) + " default");
  EXPECT_EQ(s.row(7), at_col(14, kTextNameLabel) + " TXT/NOTES.TXT");
}

// A path too long to stand beside its reason is shortened in its middle;
// the reason is never cut.
TEST_F(LocationTest, ALongPathIsShortenedAndTheReasonKeptWhole) {
  make_database();
  const std::string dir = "Family History/Research notes 2024/Smith of Ashford";
  make_text(dir + "/NOTES.TXT", "{\\rtf1\\ansi Hello}");
  s.enter("PAF");
  s.enter(dir);
  s.enter("NOTES.TXT");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  const std::string reason = " is an RTF document, not a text file; save it as plain text";
  // The reason takes 59 of the 80 columns and leaves 21 for the path: 9 characters of its start,
  // three dots and the 9 of NOTES.TXT. The whole path would need 61.
  EXPECT_EQ(s.row(10), "Family Hi...NOTES.TXT" + reason);
  EXPECT_EQ(s.row(10).size(), 80u);
  EXPECT_TRUE(s.all_colour(10, 1, 80, kBright));
}

TEST_F(LocationTest, ATextFileThatCannotBeOpenedGivesTheBadFilenameMessage) {
  make_database();
  make_text();
  // The data check's open, then the text's.
  s.fs.fail(os::FileOp::open, 2);
  s.enter("PAF");
  s.enter("TXT");
  s.enter("NOTES.TXT");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  // Unlike the other refusals, a failed open asks no R or Q: the run is already back at the text
  // entry, with the message still on row 10.
  EXPECT_EQ(s.last_step(), Step::text_entry);
  EXPECT_EQ(s.row(10), at_col(18, "Bad Text Filename please re-enter"));
}

TEST_F(LocationTest, AReadOnlyTextFileIsFound) {
  make_database();
  make_text();
  // The text is only read, so a file without write permission must pass, whereas INDIV2.DAT is
  // refused when it cannot be written.
  s.fs.read_only("TXT/NOTES.TXT");
  enter_locations("PAF", "TXT", "NOTES.TXT");
  s.type("Y");
  s.run(Step::start_over);
  EXPECT_EQ(s.last_step(), Step::target_choice) << s.screen();
}

TEST_F(LocationTest, TheConfirmationIsWhiteButItsY) {
  make_database();
  make_text();
  enter_locations("PAF", "TXT", "NOTES.TXT");
  ASSERT_EQ(s.run(Step::start_over), Stop::waiting_for_key);
  ASSERT_EQ(s.last_step(), Step::confirm_locations);
  EXPECT_EQ(s.text_at(10, 17, 34), "Is the above data correct ? [Y/N] ");
  EXPECT_TRUE(s.all_colour(10, 17, 29, kPlain));
  // The question starts at column 17 and its Y is the 30th character, so column 46 is the bright
  // one, between 29 plain columns and the plain rest.
  EXPECT_EQ(s.colour(10, 46), kBright);
  EXPECT_TRUE(s.all_colour(10, 47, 4, kPlain));
  EXPECT_EQ(s.con.row(), 11);
}

TEST_F(LocationTest, EnterOrYConfirmsAndGoesToTheTargetChoice) {
  struct Case {
    console::Key key;
    const char* last_key;
  };
  const Case cases[] = {{"\r", "Y"}, {"Y", "Y"}, {"y", "y"}};
  for (const Case& c : cases) {
    testing::ScreenSession fresh;
    fresh.write("PAF/INDIV2.DAT", std::string(184, '\0'));
    fresh.write("PAF/NOTES2.DAT", std::string(512, '\0'));
    fresh.write("TXT/NOTES.TXT", "one line\r\n");
    fresh.enter("PAF");
    fresh.enter("TXT");
    fresh.enter("NOTES.TXT");
    fresh.type("x1");  // ignored
    fresh.press(console::scan_key(console::scan::kDown));
    fresh.press(c.key);
    fresh.run(Step::start_over);
    EXPECT_EQ(fresh.last_step(), Step::target_choice) << fresh.screen();
    // Enter counts as yes and is recorded as "Y"; a typed letter keeps its case, so code that
    // reads last_key can meet "y" as well.
    EXPECT_EQ(fresh.state().last_key, c.last_key);
    const ProgramState& st = fresh.state();
    EXPECT_EQ(st.db.data_dir, "PAF\\");
    EXPECT_EQ(st.db.indiv, "PAF\\indiv2.dat");
    EXPECT_EQ(st.text_path, "TXT\\NOTES.TXT");
    EXPECT_EQ(st.text_name, "NOTES.TXT");
    EXPECT_EQ(st.repeat_choice, state::RepeatChoice::new_database_same_text);
  }
}

TEST_F(LocationTest, NoAtTheConfirmationAsksForEverythingAgain) {
  make_database();
  make_text();
  // After repeat choice 2 only the text is asked; a no asks the data too.
  s.state().db.data_dir = "PAF\\";
  s.state().db.indiv = "PAF\\indiv2.dat";
  s.state().repeat_choice = state::RepeatChoice::same_database_new_text;
  s.session.trap_armed = true;
  // No data directory is queued, because db.indiv is set and that question is skipped. The first
  // entry therefore goes to the text directory.
  s.enter("TXT");
  s.enter("NOTES.TXT");
  s.type("n");
  ASSERT_EQ(s.run(Step::location_screen), Stop::waiting_for_key);
  EXPECT_EQ(s.last_step(), Step::data_entry);
  EXPECT_EQ(s.row(3), at_col(14, kDataLabel));
  EXPECT_EQ(s.row(5), at_col(14, kTextDirLabel));
  EXPECT_EQ(s.row(7), at_col(14, kTextNameLabel));
  EXPECT_EQ(s.row(10), "");
  EXPECT_TRUE(s.state().db.indiv.empty());
  EXPECT_TRUE(s.state().text_path.empty());
  // The no also replaces the repeat choice set above: same_database_new_text would no longer fit
  // once the data directory is asked for again.
  EXPECT_EQ(s.state().repeat_choice, state::RepeatChoice::new_database_same_text);
}

// Every name in the directory tree with its bytes.
std::map<std::string, std::string> contents(const testing::TempDir& dir) {
  // A map sorts by name, so two snapshots compare equal whatever order the directory iterator
  // visits the entries in.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = e.path().lexically_relative(dir.path()).string();
    out[name] = e.is_regular_file() ? testing::read_file(e.path().string()) : "<dir>";
  }
  return out;
}

// Three refusals are answered with R in one run: an empty data file, a missing directory and a
// missing text file. Comparing names and bytes before and after catches a file created, removed,
// filled or rewritten by a check.
TEST_F(LocationTest, TheChecksCreateDeleteAndChangeNothing) {
  make_database();
  make_text();
  std::filesystem::create_directory(s.file("EMPTY"));
  s.write("EMPTY/indiv2.dat", "");
  const auto before = contents(s.dir);
  s.enter("EMPTY");
  s.type("R");
  s.enter("NOPE");
  s.type("R");
  s.enter("PAF");
  s.enter("TXT");
  s.enter("MISSING.TXT");
  s.type("R");
  s.run(Step::start_over);
  EXPECT_EQ(s.last_step(), Step::text_entry) << s.screen();
  EXPECT_EQ(contents(s.dir), before);
}

// A write guard that says whether the chosen database's latest run was
// cut short, and records nothing.
class CutShortGuard : public notes::WriteGuard {
 public:
  explicit CutShortGuard(bool cut_short) : cut_short_(cut_short) {}
  void before_write(const std::string&) override {}
  void run_ended() override {}
  std::string resume_command(const std::string& data_dir) override {
    // The directory is kept so that the test can see which database the screen asked about.
    asked_ = data_dir;
    // An empty command means there is nothing to resume. The directory in the other one is quoted
    // because its name holds a blank.
    return cut_short_ ? "quillet resume 'MY PAF\\'" : "";
  }
  notes::CommitLog* commit_log() override { return nullptr; }
  void run_complete() override {}
  std::string asked_;

 private:
  bool cut_short_;
};

// A database whose latest run was cut short is told about, with the
// command that finishes it, on rows the screen leaves empty; a finished
// run is not.
TEST_F(LocationTest, ADatabaseWithARunCutShortNamesTheCommandThatFinishesIt) {
  for (const bool cut_short : {true, false}) {
    testing::ScreenSession fresh;
    fresh.write("MY PAF/INDIV2.DAT", std::string(2 * 92, '\0'));
    fresh.write("MY PAF/NOTES2.DAT", std::string(4 * 128, '\0'));
    // A new database is chosen because same_database_same_text, as in the first test, leaves out
    // the check of the note file.
    fresh.state().repeat_choice = state::RepeatChoice::new_database_same_text;
    CutShortGuard guard(cut_short);
    fresh.session.guard = &guard;
    fresh.enter("MY PAF");
    fresh.run(Step::location_screen);
    EXPECT_EQ(fresh.last_step(), Step::text_entry);
    // The guard is asked with the completed directory, not the entry as typed: "MY PAF" has gained
    // its backslash.
    EXPECT_EQ(guard.asked_, "MY PAF\\");
    EXPECT_EQ(fresh.row(15),
              cut_short ? at_col(14, "The latest run on this database was cut short.") : "");
    EXPECT_EQ(fresh.row(16),
              cut_short ? at_col(14, "To finish it, quit and run: quillet resume 'MY PAF\\'") : "");
  }
}

}  // namespace
}  // namespace quillet::flow
