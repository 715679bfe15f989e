// The engine over seeded random databases and texts: after an
// all-individuals run every individual's notes are its old lines, an empty
// line, and the text's lines as stored (characters outside 32-127 gone,
// runs of empty lines folded into one, the text's trailing empty lines
// gone, long lines in pieces of 80 characters but the last); the database
// passes the consistency check; and no byte outside the notes pointers of
// individuals without notes, the header's last_block and the note chains
// has changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "state/step.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/screen_session.h"

namespace quillet::testing {
namespace {

using state::Step;

struct Random {
  explicit Random(unsigned seed) : gen(seed) {}
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  std::mt19937 gen;
};

std::string printable_text(Random& r, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s.push_back(static_cast<char>(r.between(32, 126)));
  return s;
}

// A text line as typed, and what the engine keeps of it.
struct TextLine {
  std::string typed;
  std::string kept;
};

TextLine text_line(Random& r) {
  TextLine line;
  const int kind = r.between(1, 100);
  const int length = kind <= 15 ? 0 : kind <= 85 ? r.between(1, 80) : r.between(81, 300);
  for (int i = 0; i < length; ++i) {
    if (r.chance(8)) {
      // Removed by the filter: form feed, the end-of-file mark and bytes
      // that give no character it folds; a text holding them is no UTF-8,
      // so it is read as Windows-1252, where 0x80 is the euro sign and
      // 0x81 and 0x8D are undefined (line ends and zero bytes excepted:
      // they are the reader's).
      static const char kGone[] = {'\x0c', '\x1a', '\x80', '\x81', '\x8d'};
      line.typed.push_back(kGone[r.between(0, 4)]);
    } else {
      const char c = r.chance(2) ? '\x7f' : static_cast<char>(r.between(32, 126));
      line.typed.push_back(c);
      line.kept.push_back(c);
    }
  }
  return line;
}

Lines old_notes(Random& r) {
  Lines lines;
  const int n = r.between(1, 12);
  for (int i = 0; i < n; ++i) {
    const bool empty_ok = !lines.empty() && !lines.back().empty() && i + 1 < n;
    if (empty_ok && r.chance(15)) {
      lines.emplace_back();
    } else {
      lines.push_back(printable_text(r, r.between(1, 120)));
    }
  }
  return lines;
}

// Checks that `got` from `at` on holds the stored form of `text`, and
// moves `at` past it.
void expect_stored(const Lines& got, std::size_t& at, const std::vector<TextLine>& text,
                   const std::string& who) {
  bool empty_before = true;  // the first stored line follows an empty line
  for (const auto& line : text) {
    if (line.kept.empty()) {
      empty_before = true;
      continue;
    }
    if (empty_before) {
      ASSERT_LT(at, got.size()) << who;
      EXPECT_EQ(got[at++], "") << who;
      empty_before = false;
    }
    // A line longer than 80 may have been cut into pieces of 80 and a rest.
    std::size_t done = 0;
    while (done < line.kept.size()) {
      ASSERT_LT(at, got.size()) << who << ": missing " << line.kept.substr(done);
      const std::string& piece = got[at++];
      ASSERT_FALSE(piece.empty()) << who;
      EXPECT_EQ(line.kept.compare(done, piece.size(), piece), 0) << who << ": " << piece;
      done += piece.size();
      if (done < line.kept.size()) {
        EXPECT_EQ(piece.size(), 80u) << who;
      }
    }
    EXPECT_EQ(done, line.kept.size()) << who;
  }
}

std::string file_bytes(const std::string& path) {
  return std::filesystem::exists(path) ? read_file(path) : std::string();
}

// Kept whole: a seeded database, a run and its checks, one loop.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TEST(EngineProperty, EveryIndividualGetsTheTextAfterItsOldNotes) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random r(seed);
    ScreenSession ss;
    PafFixture db;
    const int people = r.between(1, 6);
    std::vector<Lines> old(people);
    for (int i = 0; i < people; ++i) {
      auto& person = db.individual("NAME" + std::to_string(i), "GIVEN");
      if (r.chance(60)) {
        old[i] = old_notes(r);
        person.notes(old[i]);
      }
    }
    const WrittenDatabase written = db.write(ss.dir.str());
    if (r.chance(30)) {
      // Unused blocks below last_block stay unused.
      PafFixture again = db;
      again.last_block(written.last_block + static_cast<std::uint32_t>(r.between(1, 3)));
      again.write(ss.dir.str());
    }

    std::vector<TextLine> text;
    std::string typed;
    const int lines = r.between(0, 25);
    for (int i = 0; i < lines; ++i) {
      text.push_back(text_line(r));
      typed += text.back().typed;
      typed += r.chance(90) ? "\r\n" : "\r";
    }
    // A text that holds nothing is refused before any write.
    if (std::none_of(text.begin(), text.end(), [](const TextLine& l) {
          return l.kept.find_first_not_of(' ') != std::string::npos;
        })) {
      text.push_back({"X", "X"});
      typed += "X";
    }
    ss.write("TEXT.TXT", typed);

    const std::string indiv_before = file_bytes(ss.file("INDIV2.DAT"));
    const std::string notes_before = file_bytes(ss.file("NOTES2.DAT"));
    const std::string names_before = file_bytes(ss.file("NAME2.DAT"));
    const std::string marr_before = file_bytes(ss.file("MARR2.DAT"));

    auto& st = ss.state();
    st.db.data_dir = "";
    st.db.indiv = "indiv2.dat";
    st.text_path = "text.txt";
    st.text_name = "TEXT.TXT";
    st.target = notes::Target::all;
    st.current_rin = 1;
    ss.session.trap_armed = true;
    ASSERT_EQ(ss.run(Step::append_notes), Stop::waiting_for_key) << ss.screen();
    ASSERT_EQ(ss.last_step(), Step::finish_run) << ss.screen();

    EXPECT_EQ(check_database(ss.dir.str()), std::vector<std::string>{});
    const std::vector<Lines> now = all_notes(ss.dir.str());
    ASSERT_EQ(now.size(), static_cast<std::size_t>(people));
    for (int i = 0; i < people; ++i) {
      const std::string who = "RIN " + std::to_string(i + 1);
      ASSERT_GE(now[i].size(), old[i].size()) << who;
      EXPECT_EQ(Lines(now[i].begin(), now[i].begin() + static_cast<std::ptrdiff_t>(old[i].size())),
                old[i])
          << who;
      std::size_t at = old[i].size();
      expect_stored(now[i], at, text, who);
      EXPECT_EQ(at, now[i].size()) << who << ": lines beyond the text";
    }

    // Only notes pointers of individuals that had none changed.
    const std::string indiv_after = file_bytes(ss.file("INDIV2.DAT"));
    ASSERT_EQ(indiv_after.size(), indiv_before.size());
    for (std::size_t i = 0; i < indiv_after.size(); ++i) {
      const std::size_t record = i / 92, offset = i % 92;
      const bool pointer = record >= 1 && offset >= 90 && old[record - 1].empty() &&
                           written.notes_ref[record - 1] == 0;
      if (!pointer) {
        EXPECT_EQ(indiv_after[i], indiv_before[i]) << "INDIV2.DAT byte " << i;
      }
    }
    // Header bytes outside last_block, and record 2, stay.
    const std::string notes_after = file_bytes(ss.file("NOTES2.DAT"));
    ASSERT_GE(notes_after.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
      if (i >= 1 && i <= 10) continue;
      EXPECT_EQ(notes_after[i], notes_before[i]) << "NOTES2.DAT byte " << i;
    }
    EXPECT_EQ(file_bytes(ss.file("NAME2.DAT")), names_before);
    EXPECT_EQ(file_bytes(ss.file("MARR2.DAT")), marr_before);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(ss.dir.path())) {
      files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "NOTES2.DAT",
                                               "TEXT.TXT"}));
  }
}

}  // namespace
}  // namespace quillet::testing
