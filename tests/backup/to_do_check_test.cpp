// The check resume makes of those still to do: whether an individual's
// notes already end with the run's text as the engine stores it, and that
// a recorded turn still to do holds what it held before.
#include "backup/resume/to_do_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet::backup {
namespace {

using Lines = std::vector<std::string>;

TextLines lines_of(const Lines& text) {
  return [&text, i = std::size_t{0}](std::string& out) mutable {
    if (i == text.size()) return false;
    out += text[i++];
    return true;
  };
}

bool ends_with(const Lines& notes, const Lines& text) {
  return notes_end_with_text(notes, text_characters(lines_of(text)), lines_of(text));
}

TEST(ToDoCheck, NotesEndWithTheTextOnlyAsTheEngineStoresIt) {
  const std::string long_line(100, 'x');
  struct Case {
    const char* name;
    Lines notes;  // as read back: "" for an empty line
    Lines text;   // as the planner takes it
    bool ends;
  };
  const Case cases[] = {
      {"after other notes, an empty line before", {"OLD", "", "A", "B"}, {"A", "B"}, true},
      {"as a first note", {"", "A"}, {"A"}, true},
      {"without the empty line before", {"OLD", "A"}, {"A"}, false},
      {"empty lines of the text stand as one",
       {"", "A", "", "B"},
       {"", "A", "", "", "B", ""},
       true},
      {"an empty line missing within", {"", "A", "B"}, {"A", "", "B"}, false},
      {"a long line in pieces",
       {"", long_line.substr(0, 80), long_line.substr(80)},
       {long_line},
       true},
      {"a piece after an empty line is no piece",
       {"", long_line.substr(0, 80), "", long_line.substr(80)},
       {long_line},
       false},
      {"the text's end only", {"", "B"}, {"A", "B"}, false},
      {"more after the text", {"", "A", "B"}, {"A"}, false},
      {"an empty line after the text", {"", "A", ""}, {"A"}, false},
      {"other characters", {"", "A", "C"}, {"A", "B"}, false},
      {"no notes", {}, {"A"}, false},
      {"a text of empty lines adds nothing to tell", {"", "A"}, {"", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ends_with(c.notes, c.text), c.ends);
  }
}

// A run over RINs 7, 8, 7, 9 whose record holds the turn of position 1
// (RIN 8), still to do with positions 2 and 3.
TEST(ToDoCheck, ARecordedTurnMustHoldWhatItHeldBeforeAndTheOthersNotTheText) {
  const std::vector<std::uint32_t> rins{7, 8, 7, 9};
  RecordedGroup g;
  RecordedTurn t;
  t.position = 1;
  t.rin = 8;
  t.link = {RecordedLink::Kind::notes_pointer, 9, 1, "0", "5", {}};
  g.turns.push_back(t);
  const std::vector<RecordedGroup> groups{g};
  const GroupsInMemory in_memory(groups);
  const RecordedRun run{in_memory, rins, RunEnd::open, 0};
  ResumeDecision d;
  d.outcome = ResumeDecision::Outcome::resumable;
  d.holding = {0};
  const std::vector<std::size_t> to_do{1, 2, 3};
  struct Case {
    const char* name;
    std::string pointer_now;
    std::vector<std::uint32_t> ending_with_text;  // positions
    ResumeDecision::Change change;
    std::uint32_t rin;
  };
  const Case cases[] = {
      {"as the run left them", "0", {2}, ResumeDecision::Change::none, 0},
      {"a recorded turn no longer as before", "6", {}, ResumeDecision::Change::notes, 8},
      {"an unrecorded one holding the text", "0", {2, 3}, ResumeDecision::Change::text_held, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> asked;
    const std::optional<ResumeDecision> r = check_to_do(
        run, d, to_do, [&](const RecordedLink&) { return c.pointer_now; },
        [&](std::uint32_t p) {
          asked.push_back(p);
          return std::find(c.ending_with_text.begin(), c.ending_with_text.end(), p) !=
                 c.ending_with_text.end();
        });
    EXPECT_EQ(r ? r->change : ResumeDecision::Change::none, c.change);
    EXPECT_EQ(r ? r->changed_rin : 0u, c.rin);
    // RIN 7 holds the text from position 0: its notes end with it.
    EXPECT_EQ(std::find(asked.begin(), asked.end(), 2u), asked.end());
  }
}

}  // namespace
}  // namespace quillet::backup
