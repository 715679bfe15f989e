// The resume decision over one record of a run over RINs 1, 2, 3, 3, 4 in
// three groups, against the files as a crash, a clean stop or someone
// else may leave them.
#include "backup/resume/resume_decision.h"

#include <gtest/gtest.h>

#include <map>

namespace quillet::backup {
namespace {

using Kind = RecordedLink::Kind;
using Outcome = ResumeDecision::Outcome;

// Filling the whole record with one byte before last_block goes in lets a comparison of two
// headers also catch a change to the bytes around last_block.
paf::NoteRecord header(std::uint32_t last_block) {
  paf::NoteRecord h;
  h.fill('x');
  paf::put_last_block(h, last_block);
  return h;
}

// The header and length are those from before the group's commit, so last_block is one below the
// first free block: next_free 10 gives 9. A next_free of 0 would wrap round.
RecordedGroup group(std::uint64_t next_free, std::uint64_t length,
                    std::vector<RecordedTurn> turns) {
  return {header(static_cast<std::uint32_t>(next_free - 1)), next_free, length, std::move(turns)};
}

// INDIV2.DAT records 2 and 5 hold the notes pointers of RINs 1 and 4;
// NOTES2.DAT records 30 and 40 the last blocks of RINs 2 and 3, the second
// turn of RIN 3 ending in the same block as its first.
RunRecord record(RunEnd end = RunEnd::open, std::uint32_t stopped_at = 0) {
  RunRecord r;
  r.start.rins = {1, 2, 3, 3, 4};
  // Each group begins at the free block the one before it ended on: the first takes block 10, the
  // second 11, the third 12 and 13. A turn whose two block numbers are equal, as 11 and 11 for RIN
  // 2, takes no new block. Lengths go by 256 a block, so 2816 covers blocks 0 to 10.
  r.groups = {
      group(10, 2610,
            {{0, 1, 10, 11, {Kind::notes_pointer, 2, 1, "0", "10", {}}},
             {1, 2, 11, 11, {Kind::chain_end, 30, 1, "b2", "a2", {}}}}),
      group(11, 2816, {{2, 3, 11, 12, {Kind::chain_end, 40, 2, "b3", "a3", {28}}}}),
      group(12, 3072,
            {{3, 3, 12, 12, {Kind::chain_end, 40, 2, "a3", "a3b", {}}},
             {4, 4, 12, 14, {Kind::notes_pointer, 5, 1, "0", "12", {}}}}),
  };
  r.end = end;
  // An index into the start's rins, not a RIN: 2 is the first turn of RIN 3.
  r.stopped_at = stopped_at;
  return r;
}

// The defaults are the files before the run wrote anything: each link has its old value, and
// last_block and length match the first group's. A case names only what differs from that.
struct Files {
  std::string rin1 = "0", rin2 = "b2", rin3 = "b3", rin4 = "0";
  std::uint32_t last_block = 9;
  std::uint64_t length = 2610;
  std::optional<HighestReached> reached = {};
};

struct Case {
  const char* name;
  Files files;
  Outcome outcome;
  // Turns by their index in rins, so that the two turns of RIN 3 can be told apart as 2 and 3.
  std::vector<std::uint32_t> holding = {};
  std::uint32_t resume_from = 0;
  std::uint32_t last_block = 0;  // of the header once what is reserved is taken back
  std::uint64_t length = 0;
  std::vector<std::uint32_t> gaps = {};
  // Stays 0 where the change can't be laid to one individual, as when the header is too low.
  std::uint32_t changed_rin = 0;
};

ResumeDecision decide(const RunRecord& r, const Files& f) {
  // Both turns of RIN 3 look up the same link, so its one value decides between them: "b3" is
  // neither turn done, "a3" the first only, "a3b" both.
  std::map<std::pair<Kind, std::uint32_t>, std::optional<std::string>> at = {
      {{Kind::notes_pointer, 2}, f.rin1},
      {{Kind::chain_end, 30}, f.rin2},
      {{Kind::chain_end, 40}, f.rin3},
      {{Kind::notes_pointer, 5}, f.rin4}};
  for (auto& [key, value] : at) {
    // An empty value is how the lookup reports a link whose record lies past the end of its file.
    if (value == "past end") value.reset();
  }
  const NotesNow now{header(f.last_block), f.length, f.reached};
  // A link outside the four above makes at() throw, so a decision that asks for the wrong record
  // fails the test.
  return decide_resume(r, now, [&](const RecordedLink& l) { return at.at({l.kind, l.record}); });
}

void expect(const Case& c, const ResumeDecision& d) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(d.outcome, c.outcome);
  // A refusal is checked for its RIN only. The zeros and empty lists before changed_rin in such
  // cases merely fill the places ahead of it.
  if (c.outcome == Outcome::changed) {
    EXPECT_EQ(d.changed_rin, c.changed_rin);
    return;
  }
  EXPECT_EQ(d.holding, c.holding);
  EXPECT_EQ(d.gaps, c.gaps);
  EXPECT_EQ(d.resume_from, c.resume_from);
  EXPECT_EQ(d.header, header(c.last_block));
  EXPECT_EQ(d.length, c.length);
}

// Blocks reserved but not reached by a done turn are given back: with RINs 1 and 2 done and
// last_block 11, the header returns to 10 and the length to 2816. A turn missed inside the last
// group reached is a gap: turns 2 and 4 held without 3 give gaps {3} and a resume from 5. A turn
// missed in an earlier group is a change, since a later group was written after it.
TEST(ResumeDecision, FindsWhoHoldsTheTextAndTakesBackWhatNobodyReaches) {
  const Case cases[] = {
      {"nothing written", {}, Outcome::resumable, {}, 0, 9, 2610},
      {"killed with the first blocks reserved",
       {.last_block = 10, .length = 2816},
       Outcome::resumable,
       {},
       0,
       9,
       2610},
      {"the first individual done",
       {.rin1 = "10", .last_block = 10, .length = 2816},
       Outcome::resumable,
       {0},
       1,
       10,
       2816},
      {"the first group whole, the second reserved",
       {.rin1 = "10", .rin2 = "a2", .last_block = 11, .length = 3072},
       Outcome::resumable,
       {0, 1},
       2,
       10,
       2816},
      {"RIN 3 once",
       {.rin1 = "10", .rin2 = "a2", .rin3 = "a3", .last_block = 13, .length = 3584},
       Outcome::resumable,
       {0, 1, 2},
       3,
       11,
       3072},
      {"RIN 3 twice in one block",
       {.rin1 = "10", .rin2 = "a2", .rin3 = "a3b", .last_block = 13, .length = 3584},
       Outcome::resumable,
       {0, 1, 2, 3},
       4,
       11,
       3072},
      {"a group of several links, one held out of order",
       {.rin1 = "10", .rin2 = "a2", .rin3 = "a3", .rin4 = "12", .last_block = 13, .length = 3584},
       Outcome::resumable,
       {0, 1, 2, 4},
       5,
       13,
       3584,
       {3}},
      {"everyone done",
       {.rin1 = "10", .rin2 = "a2", .rin3 = "a3b", .rin4 = "12", .last_block = 13, .length = 3584},
       Outcome::nothing_to_do,
       {0, 1, 2, 3, 4},
       5,
       13,
       3584},
      {"someone else wrote RIN 2's notes",
       {.rin1 = "10", .rin2 = "other", .last_block = 10, .length = 2816},
       Outcome::changed,
       {},
       0,
       0,
       0,
       {},
       2},
      {"RIN 2 no longer holds the text that a later group relies on",
       {.rin1 = "10", .rin2 = "b2", .rin3 = "a3", .last_block = 11, .length = 3072},
       Outcome::changed,
       {},
       0,
       0,
       0,
       {},
       2},
      {"a notes pointer of a later group changed",
       {.rin4 = "7"},
       Outcome::changed,
       {},
       0,
       0,
       0,
       {},
       4},
      {"an individual past the end of INDIV2.DAT",
       {.rin1 = "past end"},
       Outcome::changed,
       {},
       0,
       0,
       0,
       {},
       1},
      {"last_block below what the done individuals use",
       {.rin1 = "10", .rin2 = "a2", .last_block = 9, .length = 3072},
       Outcome::changed,
       {},
       0,
       0,
       0,
       {},
       0},
      {"NOTES2.DAT shorter than the done individuals need",
       {.rin1 = "10", .last_block = 10, .length = 2700},
       Outcome::changed,
       {},
       0,
       0,
       0,
       {},
       0},
  };
  for (const Case& c : cases) expect(c, decide(record(), c.files));
}

TEST(ResumeDecision, AFinishedRunHasNothingToDoAndAStoppedOneGoesOnWhereItStopped) {
  // The record's end settles this alone: the files here still look untouched.
  EXPECT_EQ(decide(record(RunEnd::finished), {}).outcome, Outcome::nothing_to_do);
  const Files taken_back{.rin1 = "10", .rin2 = "a2", .last_block = 10, .length = 2816};
  expect({"stopped before RIN 3", taken_back, Outcome::resumable, {0, 1}, 2, 10, 2816},
         decide(record(RunEnd::stopped, 2), taken_back));
  // A RIN after the stop holding the text is no stop this run made.
  expect({"stopped before RIN 2, which holds it", taken_back, Outcome::changed},
         decide(record(RunEnd::stopped, 1), taken_back));
  // With no group to go by, the header and length are kept as the files have them, and the stop
  // alone gives the place to resume from.
  RunRecord nothing_recorded = record(RunEnd::stopped, 3);
  nothing_recorded.groups.clear();
  expect({"stopped with nothing recorded", {}, Outcome::resumable, {}, 3, 9, 2610},
         decide(nothing_recorded, {}));
}

// What the files show beyond the record: a block in use above what the
// run accounts for is someone else's (a note PAF gave after the kill), or
// a commit whose part the record lost (each part is sealed alone, so a
// record cut at a part's end reads as whole). Nothing is decided then.
TEST(ResumeDecision, RefusesFilesThatShowMoreThanTheRecordAccountsFor) {
  using Change = ResumeDecision::Change;
  // What is left accounts for blocks up to 10, where the full record goes up to 13.
  RunRecord first_group_only = record();
  first_group_only.groups.resize(1);
  RunRecord start_only = record();
  start_only.groups.clear();
  const Files first_done{.rin1 = "10", .rin2 = "a2", .last_block = 11, .length = 3072};
  const Files rin3_done{.rin1 = "10", .rin2 = "a2", .rin3 = "a3", .last_block = 13, .length = 3584};
  struct Refusal {
    const char* name;
    RunRecord record;
    Files files;
    Change change;
    std::uint32_t rin = 0;
    std::uint32_t block = 0;
    std::uint32_t accounted = 0;
  };
  // The done turns end at block 10, so block 11 would be given back, yet the chain of RIN 7, which
  // isn't in the run, reaches it.
  Files reached_above = first_done;
  reached_above.reached = HighestReached{11, 7};
  Files header_above = first_done;
  header_above.last_block = 14;
  header_above.length = 3840;
  // The last group ends at 3584 bytes, so 3840 is one block more than the run could have left,
  // though last_block is in range.
  Files longer = first_done;
  longer.length = 3840;
  // Both the header, at 13, and a chain, at 12, are above the 10 accounted for; the header is the
  // one reported.
  Files lost_parts = rin3_done;
  lost_parts.reached = HighestReached{12, 3};
  // With the header back at 10 only the chain of RIN 3, at block 12, still shows the lost commits.
  Files lost_parts_header = lost_parts;
  lost_parts_header.last_block = 10;
  lost_parts_header.length = 2816;
  const Refusal cases[] = {
      {"a chain reaches a block taken back", record(), reached_above, Change::block_above, 7, 11,
       10},
      {"the header reserves a block no commit reserved", record(), header_above,
       Change::header_above, 0, 14, 13},
      {"NOTES2.DAT longer than any commit left it", record(), longer, Change::header},
      {"the record lost its later commits", first_group_only, lost_parts, Change::header_above, 0,
       13, 10},
      {"the record lost its later commits, the header put back", first_group_only,
       lost_parts_header, Change::block_above, 3, 12, 10},
      {"the record lost every commit", start_only, rin3_done, Change::no_commits},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const ResumeDecision d = decide(c.record, c.files);
    EXPECT_EQ(d.outcome, Outcome::changed);
    EXPECT_EQ(d.change, c.change);
    EXPECT_EQ(d.changed_rin, c.rin);
    EXPECT_EQ(d.block, c.block);
    EXPECT_EQ(d.accounted, c.accounted);
  }
  // Chains that reach no higher than what is in use are as the run left
  // them.
  Files reached_in_use = first_done;
  // Block 10 is the last one in use, so this is the highest reach that is still accepted.
  reached_in_use.reached = HighestReached{10, 1};
  expect(
      {"the chains reach what is in use", reached_in_use, Outcome::resumable, {0, 1}, 2, 10, 2816},
      decide(record(), reached_in_use));
}

}  // namespace
}  // namespace quillet::backup
