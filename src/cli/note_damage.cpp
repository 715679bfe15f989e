/*
 * Turns the survey's findings on damaged notes into phrases for messages; an empty string means
 * there is nothing to tell.
 */
#include "cli/internal/note_damage.h"

#include <string_view>

namespace quillet::cli {

std::string where_it_breaks(const paf::NoteBreak& b) {
  using Kind = paf::NoteBreak::Kind;
  const std::string from = "block " + std::to_string(b.from_block);
  const std::string to = "block " + std::to_string(b.to_block);
  switch (b.kind) {
    case Kind::past_end:
      // A from_block of 0 stands for the individual's notes pointer, not for a block, so the
      // wording changes.
      return (b.from_block == 0 ? "the notes pointer leads to " : from + " links to ") + to +
             ", past the end of NOTES2.DAT";
    case Kind::loop: return from + " links back to " + to + ", which the chain has already passed";
    case Kind::second_half:
      return "the second half of " + from + " lies past the end of NOTES2.DAT";
    case Kind::after_text_end:
      return "the chain goes on from " + from + " to " + to + " after its text ended";
  }
  return {};
}

std::string shared_block(const paf::NotesSurvey& survey, std::uint32_t rin) {
  // An individual the survey does not refuse gets no text, and the findings are not searched.
  if (!survey.is_refused(rin)) return {};
  for (const paf::ChainFinding& f : survey.findings) {
    if (f.fault != paf::ChainFault::shared || (f.rin != rin && f.other_rin != rin)) continue;
    // A finding names both individuals, so the other one is told: for block 12 shared by RIN 7 and
    // RIN 24, asking for 24 names 7. The first match wins.
    return "block " + std::to_string(f.block) + " is also in the notes of RIN " +
           std::to_string(f.rin == rin ? f.other_rin : f.rin);
  }
  return {};
}

std::string database_damage(const paf::NotesSurvey& survey) {
  if (survey.database_fault() == paf::DatabaseFault::none) return {};
  std::string text = paf::database_fault_text(survey);
  // The words for a run that refuses end in what it did not do.
  constexpr std::string_view kRunEnd = "; nothing was added.";
  // Cut only when the text ends in exactly these words; any other ending stays whole.
  if (text.ends_with(kRunEnd)) text.resize(text.size() - kRunEnd.size());
  return text;
}

}  // namespace quillet::cli
