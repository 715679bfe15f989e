// The run record read from its file a chunk at a time: a record of many
// chunks reads back as it was written, whichever of its lines a chunk's
// end cuts; a cut or a damaged byte anywhere ends it at the part before,
// as a record held whole is read; and what changed in the file since it
// was read is refused when it is read again.
#include "backup/record/run_record_reader.h"

#include <gtest/gtest.h>

#include "os/file_error.h"
#include "support/temp_dir.h"

namespace quillet::backup {
namespace {

using Kind = RecordedLink::Kind;
constexpr std::size_t kChunk = 64 * 1024;

// Every byte value but the line ends, so that a line's hexadecimal digits
// are of every kind.
std::string line_of(std::size_t n, std::size_t seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + seed) % 256);
  return s;
}

RunStart own_start() {
  RunStart s;
  s.run = "add the texts of MAP.CSV to 4 individuals of the map";
  s.rins = {4, 2, 7, 3};
  RecordedText many;  // about 160 KiB of lines of 2000 bytes
  for (std::size_t i = 0; i < 40; ++i) many.lines.push_back(line_of(2000, i));
  // The longest line a text holds, which no chunk holds whole.
  const RecordedText longest{{line_of(32767, 3)}, true};
  const RecordedText empty{{""}, false};
  s.texts = {many, longest, empty};
  s.text_of = {0, 1, 0, 2};
  return s;
}

RecordedGroup group(std::uint64_t next_free, std::vector<RecordedTurn> turns) {
  RecordedGroup g;
  g.header_before.fill('h');
  g.next_free_before = next_free;
  g.length_before = next_free * 256;
  g.turns = std::move(turns);
  return g;
}

const std::vector<RecordedGroup> kGroups = {
    group(9, {{0, 4, 9, 10, {Kind::notes_pointer, 5, 1, "0", "9", {}}},
              {1, 2, 10, 12, {Kind::chain_end, 11, 2, link_digest({1}), link_digest({2}), {7}}}}),
    group(12, {{2, 7, 12, 14, {Kind::notes_pointer, 8, 1, "0", "12", {}}}}),
};

std::string dos_text(const RecordedText& t) {
  std::string s;
  for (const std::string& line : t.lines) s += line + "\r\n";
  return t.past_limit ? s + ".\r\n" : s;
}

class RunRecordReader : public ::testing::Test {
 protected:
  void SetUp() override {
    start_end = format_start(own_start()).size();
    text = format_start(own_start());
    for (const RecordedGroup& g : kGroups) {
      text += format_group(g);
      part_ends.push_back(text.size());
    }
    text += format_end(RunEnd::finished, 0);
    ASSERT_GT(start_end, 2 * kChunk);
  }

  void expect_read_back(const std::string& bytes, const RunStart& s);
  std::unique_ptr<os::File> file_of(const std::string& bytes) {
    testing::write_file(path, bytes);
    return fs->open(path, os::OpenMode::read_only);
  }

  testing::TempDir dir;
  std::string path = dir.file("run-record.txt");
  std::unique_ptr<os::FileSystem> fs = os::make_posix_file_system(".");
  std::string text;
  std::size_t start_end = 0;
  std::vector<std::size_t> part_ends;  // of each group
};

// As written, and with the run's description made longer so that a line
// ends on the first byte of a chunk.
TEST_F(RunRecordReader, ARecordOfManyChunksReadsBackAsItWasWritten) {
  const std::size_t before = text.rfind('\n', kChunk - 1);
  for (const std::size_t pad : {std::size_t{0}, kChunk - before}) {
    SCOPED_TRACE(pad);
    RunStart s = own_start();
    s.run += std::string(pad, '.');
    std::string bytes = format_start(s);
    for (const RecordedGroup& g : kGroups) bytes += format_group(g);
    bytes += format_end(RunEnd::finished, 0);
    if (pad > 0) {
      ASSERT_EQ(bytes[kChunk], '\n');
    }
    expect_read_back(bytes, s);
  }
}

void RunRecordReader::expect_read_back(const std::string& bytes, const RunStart& s) {
  const auto file = file_of(bytes);
  const std::optional<RunOutline> o = read_run_outline(*file);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->run, s.run);
  EXPECT_EQ(o->rins, s.rins);
  EXPECT_EQ(o->text_of, s.text_of);
  EXPECT_EQ(o->end, RunEnd::finished);
  EXPECT_EQ(o->whole_bytes, bytes.size());
  ASSERT_EQ(o->text_at.size(), s.texts.size());
  for (std::size_t t = 0; t < s.texts.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(read_recorded_text(*file, *o, t), s.texts[t]);
    // As a text file, read in pieces that end anywhere, then from behind.
    const std::string want = dos_text(s.texts[t]);
    RecordedTextBytes as_file(*file, o->text_at[t]);
    EXPECT_EQ(as_file.length(), want.size());
    std::string got;
    std::vector<std::uint8_t> piece(4093);
    for (std::size_t n; (n = as_file.read_at(got.size(), piece)) > 0;) {
      got.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    }
    EXPECT_EQ(got, want);
    std::vector<std::uint8_t> again(3);
    ASSERT_EQ(as_file.read_at(1, again), std::min<std::size_t>(3, want.size() - 1));
    EXPECT_EQ(std::string(again.begin(), again.end()).substr(0, want.size() - 1),
              want.substr(1, 3));
  }
  ASSERT_EQ(o->groups(), kGroups.size());
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    EXPECT_EQ(read_recorded_group(*file, *o, g), kGroups[g]);
  }
}

// A part is whole when it ends at or before the byte cut at or damaged
// (a digit of a text's line changed to another, so that only the seal
// tells), wherever that falls against the chunks read.
TEST_F(RunRecordReader, ACutOrADamagedByteAnywhereEndsTheRecordAtThePartBefore) {
  std::vector<std::size_t> at = {0,
                                 1,
                                 text.find("line: ") + 10,
                                 start_end - 3,
                                 start_end - 1,
                                 start_end,
                                 text.find("group: ") + 20,
                                 part_ends[0] - 1,
                                 part_ends[0],
                                 part_ends[1],
                                 text.size() - 1};
  for (std::size_t k = 1; k * kChunk < text.size(); ++k) {
    at.insert(at.end(), {k * kChunk - 1, k * kChunk, k * kChunk + 1});
  }
  for (const std::size_t n : at) {
    for (const bool cut : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (cut ? "cut at " : "damaged at ") << n);
      std::string bytes = text;
      if (cut) {
        bytes.resize(n);
      } else {
        bytes[n] = static_cast<char>(bytes[n] ^ 1);
      }
      const auto file = file_of(bytes);
      const std::optional<RunOutline> o = read_run_outline(*file);
      if (n < start_end) {
        EXPECT_FALSE(o);
        continue;
      }
      ASSERT_TRUE(o);
      EXPECT_EQ(o->groups(), n >= part_ends[1] ? 2u : n >= part_ends[0] ? 1u : 0u);
      EXPECT_EQ(o->whole_bytes, n >= part_ends[1]   ? part_ends[1]
                                : n >= part_ends[0] ? part_ends[0]
                                                    : start_end);
      EXPECT_EQ(o->end, RunEnd::open);
    }
  }
}

// A line longer than any a record holds is no line of one: the record
// ends before its part.
TEST_F(RunRecordReader, ALineLongerThanAnyARecordHoldsEndsIt) {
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    RunStart s;
    s.run = std::string(RecordLines::kMostLineBytes - 5 + extra, 'r');  // after "run: "
    s.rins = {1};
    const auto file = file_of(format_start(s));
    EXPECT_EQ(read_run_outline(*file).has_value(), extra == 0);
  }
}

// A start that visits more individuals than a database holds is no
// run's, and its list is not made.
TEST_F(RunRecordReader, AStartOfMorePositionsThanADatabaseHoldsIndividualsIsNone) {
  for (const std::uint32_t last : {65535u, 65536u}) {
    RunStart s;
    for (std::uint32_t r = 1; r <= last; ++r) s.rins.push_back(r);
    const std::string bytes = format_start(s);
    ASSERT_NE(bytes.find("rins: 1-" + std::to_string(last) + "\n"), std::string::npos);
    EXPECT_EQ(read_run_outline(*file_of(bytes)).has_value(), last == 65535u) << last;
  }
}

TEST_F(RunRecordReader, WhatChangedSinceItWasReadIsRefusedWhenReadAgain) {
  const std::optional<RunOutline> o = read_run_outline(*file_of(text));
  ASSERT_TRUE(o);
  struct Case {
    const char* name;
    std::size_t at;  // where "e" is written over the record
  };
  const Case cases[] = {
      {"a group's turn", text.find("turn: ", part_ends[0]) + 3},
      {"a group's seal", part_ends[1] - 2},
      {"a text's line", o->text_at[0] + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = text;
    bytes[c.at] = bytes[c.at] == 'e' ? 'f' : 'e';
    const auto file = file_of(bytes);
    if (c.at < start_end) {
      EXPECT_THROW(read_recorded_text(*file, *o, 0), os::FileError);
      EXPECT_THROW(RecordedTextBytes(*file, o->text_at[0]), os::FileError);
    } else {
      EXPECT_EQ(read_recorded_group(*file, *o, 0), kGroups[0]);
      EXPECT_THROW(read_recorded_group(*file, *o, 1), os::FileError);
    }
  }
}

}  // namespace
}  // namespace quillet::backup
