// quillet resume after a run was killed, when the files show more than the
// run's record accounts for: a note that PAF gave someone after the kill
// in a block above what the run reserved, or a record that lost its latest
// parts (each part is sealed alone, so a record cut at a part's end reads
// as whole). Resume refuses with nothing written, rather than hand that
// block to another individual or give the text a second time to those
// whose commits the record lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "os/file_error.h"
#include "paf/individual_file.h"
#include "paf/note_block.h"
#include "paf/notes_file.h"
#include "paf/references.h"
#include "support/faulty_file_system.h"
#include "support/paf_decoder.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

using os::FileOp;

// Enough individuals, and a text long enough, for a run of several
// groups (a group takes up to 512 KiB of new blocks).
constexpr int kPeople = 1000;

void write_database(const std::string& dir) {
  PafFixture db;
  for (int i = 1; i <= kPeople; ++i) db.individual("PERSON" + std::to_string(i));
  db.write(dir);
  std::string text;
  for (int i = 0; i < 30; ++i) text += std::string(78, static_cast<char>('a' + i % 26)) + "\r\n";
  write_file(dir + "/TEXT.TXT", text);
}

std::string record_of(const TempDir& dir) { return dir.file("quillet-run-record.txt"); }

// The byte offsets where each part of the record ends.
std::vector<std::size_t> part_ends(const std::string& record) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; (at = record.find("sum: ", at)) != std::string::npos;) {
    at = record.find('\n', at) + 1;
    ends.push_back(at);
  }
  return ends;
}

// The run of `target` over the database in `dir`, killed at its first
// sync at which its record holds at least `groups` commits.
void killed_run(const TempDir& dir, const std::vector<std::string>& target, std::size_t groups) {
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, 400) << "the run never held " << groups << " commits";
    write_database(dir.str());
    std::remove(record_of(dir).c_str());
    const auto real = os::make_posix_file_system(".");
    FaultyFileSystem faulty(*real);
    faulty.stop_at(FileOp::sync, nth);
    std::vector<std::string> args = {"add", dir.str(), dir.file("TEXT.TXT")};
    args.insert(args.end(), target.begin(), target.end());
    args.insert(args.end(), {"--yes", "--no-backup"});
    ASSERT_NE(run_cli(faulty, args).status, 0) << "the run ended";
    if (!std::filesystem::exists(record_of(dir))) continue;
    const std::string record = read_file(record_of(dir));
    // The start, the groups, and a part perhaps cut short.
    if (part_ends(record).size() >= groups + 1 && record.find("finished") == std::string::npos) {
      return;
    }
  }
}

struct Files {
  std::string indiv, notes, record;
  bool operator==(const Files&) const = default;
};
Files files_in(const TempDir& dir) {
  return {read_file(dir.file("INDIV2.DAT")), read_file(dir.file("NOTES2.DAT")),
          read_file(record_of(dir))};
}

// Refused, saying one of `says`.
void expect_refused(const TempDir& dir, const std::vector<std::string>& says) {
  const Files before = files_in(dir);
  const CommandResult r = run_cli({"resume", dir.str()});
  EXPECT_EQ(r.status, 1) << r.out.substr(0, 300) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 300);
  EXPECT_NE(r.err.find("quillet resume: the files in " + dir.str() + " have changed since the run"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(std::any_of(says.begin(), says.end(), [&](const std::string& s) {
    return r.err.find(s) != std::string::npos;
  })) << r.err;
  EXPECT_NE(r.err.find("; nothing was resumed"), std::string::npos) << r.err;
  EXPECT_TRUE(files_in(dir) == before) << "resume wrote";
  EXPECT_EQ(check_database(dir.str()), std::vector<std::string>{});
}

// PAF, after the kill, gives `rin` a first note as it does: in the block
// after last_block, raising the header, setting the notes pointer.
std::uint16_t paf_gives_first_note(const TempDir& dir, std::uint32_t rin) {
  const auto real = os::make_posix_file_system(".");
  paf::NotesFile notes = paf::open_notes_file(*real, dir.file("NOTES2.DAT"));
  paf::NoteRecord header = paf::read_note_record(notes, 1).record;
  const auto block = static_cast<std::uint16_t>(*paf::header_next_free_block(header));
  const std::vector<std::uint8_t> text = encode_lines({"TYPED IN PAF"});
  paf::write_block(notes, block, linked(0, std::string(text.begin(), text.end())));
  paf::put_last_block(header, block);
  paf::write_note_record(notes, 1, header);
  notes.records.close();
  paf::IndividualFile indiv = paf::open_individual_file(*real, dir.file("INDIV2.DAT"));
  paf::IndividualRecord r = paf::read_individual(indiv, rin).record;
  r.set_notes_ref(block);
  paf::write_individual_at(indiv, paf::rin_record(rin), r);
  indiv.records.close();
  return block;
}

TEST(ResumeUnaccounted, ANoteTypedInPafAfterTheKillIsNeitherDestroyedNorShared) {
  TempDir dir;
  killed_run(dir, {"--rins", "1-" + std::to_string(kPeople / 2)}, 2);
  if (HasFatalFailure()) return;
  const std::uint16_t block = paf_gives_first_note(dir, kPeople / 2 + 1);
  ASSERT_EQ(check_database(dir.str()), std::vector<std::string>{});
  // The header reserves the block above what the run's latest commit
  // reserved, or the note reaches above what is in use once the rest is
  // taken back.
  expect_refused(dir, {" " + std::to_string(block) + ", and the run's record accounts for",
                       " " + std::to_string(block) + " are in use, and the run's record accounts"});
  EXPECT_EQ(notes_of(dir.str(), kPeople / 2 + 1), (Lines{"TYPED IN PAF"}));
}

// The record cut at the end of a part: its start alone, or without its
// last two commits.
TEST(ResumeUnaccounted, ARecordThatLostItsLatestPartsIsRefused) {
  struct Case {
    const char* name;
    std::size_t parts_lost;  // 0: all but the start
    const char* says;
  };
  const Case cases[] = {
      {"only the start kept", 0, "the run's record holds none of its commits"},
      {"the last two commits lost", 2, "are in use, and the run's record accounts for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    killed_run(dir, {"--all"}, 4);
    if (HasFatalFailure()) return;
    const std::string record = read_file(record_of(dir));
    const std::vector<std::size_t> ends = part_ends(record);
    // The last part, which the kill may have cut, goes too.
    const std::size_t keep = c.parts_lost == 0 ? 1 : ends.size() - c.parts_lost - 1;
    write_file(record_of(dir), record.substr(0, ends[keep - 1]));
    expect_refused(dir, {c.says});
  }
}

// A record that lost a part between whole ones, or whose end counts
// other groups than it holds: its groups are numbered and its end counts
// them, so the loss is seen, and nothing is resumed from it.
TEST(ResumeUnaccounted, ARecordMissingAPartBetweenWholeOnesIsRefusedAsDamaged) {
  TempDir dir;
  killed_run(dir, {"--all"}, 3);
  if (HasFatalFailure()) return;
  const std::string record = read_file(record_of(dir));
  const std::vector<std::size_t> ends = part_ends(record);
  // Without its second group.
  write_file(record_of(dir), record.substr(0, ends[1]) + record.substr(ends[2], ends[3] - ends[2]));
  const Files before = files_in(dir);
  const CommandResult r = run_cli({"resume", dir.str()});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 300);
  EXPECT_EQ(r.err, "quillet resume: " + record_of(dir) +
                       " is damaged: its group 3 comes after group 1, so parts of it were lost; "
                       "nothing was resumed. quillet notes " +
                       dir.str() +
                       " RIN shows who holds the run's text, and quillet add --rins gives it to "
                       "the others\n");
  EXPECT_TRUE(files_in(dir) == before) << "resume wrote";
  // check names it as a problem, not as a run that was never cut short.
  const CommandResult checked = run_cli({"check", dir.str()});
  EXPECT_EQ(checked.status, 1) << checked.out;
  EXPECT_NE(checked.out.find(record_of(dir) + " is damaged: its group 3 comes after group 1, so "
                                              "parts of it were lost; quillet resume will not go "
                                              "on from it"),
            std::string::npos)
      << checked.out;
}

// A run's last commit whose individuals took no new blocks (each text
// fitted in the room left in the last block) changes neither the header
// nor the blocks in use: a record that lost it shows only in the notes of
// those individuals, which already end with the text.
TEST(ResumeUnaccounted, ALostCommitThatTookNoBlocksIsRefused) {
  // A group commits at most 1000 individuals: the run's second holds the
  // last two.
  constexpr int kMany = 1002;
  TempDir dir;
  PafFixture db;
  for (int i = 1; i <= kMany; ++i) db.individual("PERSON" + std::to_string(i)).notes({"OLD"});
  db.write(dir.str());
  write_file(dir.file("TEXT.TXT"), "\r\nNEW LINE\r\n\r\n\r\nAND ANOTHER\r\n");
  const std::string length_before = read_file(dir.file("NOTES2.DAT"));
  ASSERT_EQ(
      run_cli({"add", dir.str(), dir.file("TEXT.TXT"), "--all", "--yes", "--no-backup"}).status, 0);
  ASSERT_EQ(read_file(dir.file("NOTES2.DAT")).size(), length_before.size()) << "blocks taken";
  const Lines held{"OLD", "", "NEW LINE", "", "AND ANOTHER"};
  ASSERT_EQ(notes_of(dir.str(), kMany), held);
  // The record keeps its start and first commit: the second and the
  // run's end are lost.
  const std::string record = read_file(record_of(dir));
  const std::vector<std::size_t> ends = part_ends(record);
  ASSERT_EQ(ends.size(), 4u);
  write_file(record_of(dir), record.substr(0, ends[1]));
  expect_refused(dir, {"(RIN 1001's notes already end with this run's text, which its record "
                       "does not account for)"});
  EXPECT_EQ(notes_of(dir.str(), kMany), held);
}

}  // namespace
}  // namespace quillet::testing
