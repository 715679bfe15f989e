// The check of the individuals still to do: their recorded links as
// before, and the notes of the others not already ending with the text.
#include "backup/resume/to_do_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "paf/note_text.h"

namespace quillet::backup {
namespace {

ResumeDecision refused(ResumeDecision::Change change, std::uint32_t rin) {
  ResumeDecision d;
  d.outcome = ResumeDecision::Outcome::changed;
  d.change = change;
  d.changed_rin = rin;
  return d;
}

// The recorded links of the positions of `to_do` (sorted), from the
// groups at the record's end: a turn still to do lies in the latest group
// with a held link or after it.
std::map<std::uint32_t, RecordedLink> recorded_links(const RecordedGroups& groups,
                                                     std::span<const std::size_t> to_do) {
  std::map<std::uint32_t, RecordedLink> links;
  if (to_do.empty()) return links;
  for (std::size_t g = groups.size(); g-- > 0;) {
    const RecordedGroup group = groups.at(g);
    if (!group.turns.empty() && group.turns.back().position < to_do.front()) break;
    for (const RecordedTurn& t : group.turns) {
      if (std::binary_search(to_do.begin(), to_do.end(), std::size_t{t.position})) {
        links.emplace(t.position, t.link);
      }
    }
  }
  return links;
}

// A stored line: its characters, and whether an empty line stands before it.
struct Stored {
  bool after_empty = false;
  std::string_view text;
};

// The notes as stored lines; false when they end with an empty line, which
// no appended text leaves.
bool stored_lines(const std::vector<std::string>& notes, std::vector<Stored>& out) {
  bool empty_before = false;
  for (const std::string& line : notes) {
    if (line.empty()) {
      empty_before = true;
      continue;
    }
    out.push_back({empty_before, line});
    empty_before = false;
  }
  return !empty_before;
}

}  // namespace

std::uint64_t text_characters(const TextLines& next) {
  std::uint64_t n = 0;
  for (std::string line; next(line); line.clear()) n += line.size();
  return n;
}

bool notes_end_with_text(const std::vector<std::string>& notes, std::uint64_t characters,
                         const TextLines& next) {
  std::vector<Stored> stored;
  if (characters == 0 || !stored_lines(notes, stored)) return false;
  // Where the text would begin: the stored lines after it hold exactly its
  // characters (each holds at least one).
  std::uint64_t behind = 0;
  std::size_t at = stored.size();
  while (at > 0 && behind < characters) behind += stored[--at].text.size();
  if (behind != characters) return false;
  // Each line of the text, after an empty line when one stands before it
  // (and before the first always), is one stored line or several in a row
  // (the pieces of a line split), the later ones without an empty line.
  bool empty_before = true;
  for (std::string line; next(line); line.clear()) {
    if (line.empty()) {
      empty_before = true;
      continue;
    }
    std::string_view rest = line;
    for (bool first = true; !rest.empty(); first = false) {
      if (at == stored.size()) return false;
      const Stored& s = stored[at++];
      if (s.after_empty != (first && empty_before) || !rest.starts_with(s.text)) return false;
      rest.remove_prefix(s.text.size());
    }
    empty_before = false;
  }
  return at == stored.size();
}

std::optional<ResumeDecision> check_to_do(const RecordedRun& run, const ResumeDecision& d,
                                          std::span<const std::size_t> to_do,
                                          const LinkProbe& links, const TextEndProbe& text_end) {
  std::vector<std::size_t> sorted(to_do.begin(), to_do.end());
  std::sort(sorted.begin(), sorted.end());
  const std::map<std::uint32_t, RecordedLink> recorded = recorded_links(run.groups, sorted);
  std::vector<std::uint32_t> holding;
  holding.reserve(d.holding.size());
  for (const std::uint32_t p : d.holding) holding.push_back(run.rins[p]);
  std::sort(holding.begin(), holding.end());
  std::vector<std::uint32_t> seen;
  for (const std::size_t p : to_do) {
    const std::uint32_t rin = run.rins[p];
    const auto met = std::lower_bound(seen.begin(), seen.end(), rin);
    if (met != seen.end() && *met == rin) continue;
    seen.insert(met, rin);
    if (const auto it = recorded.find(static_cast<std::uint32_t>(p)); it != recorded.end()) {
      if (links(it->second) != it->second.before)
        return refused(ResumeDecision::Change::notes, rin);
      continue;
    }
    if (std::binary_search(holding.begin(), holding.end(), rin)) continue;
    if (text_end(static_cast<std::uint32_t>(p))) {
      return refused(ResumeDecision::Change::text_held, rin);
    }
  }
  return std::nullopt;
}

TextEndProbe text_end_probe(paf::IndividualFile& indiv, paf::NotesFile& notes, os::File& record,
                            const RunOutline& outline) {
  // The characters of each text, measured once.
  auto measured = std::make_shared<std::map<std::uint64_t, std::uint64_t>>();
  return [&indiv, &notes, &record, &outline, measured](std::uint32_t position) {
    const paf::RecordRead<paf::IndividualRecord> r =
        paf::read_individual(indiv, outline.rins.at(position));
    if (r.past_end || r.record.notes_ref() == 0) return false;
    const paf::NoteText now = paf::read_note_text(notes, r.record.notes_ref());
    // Damaged notes are left alone by the run, which refuses them.
    if (now.damage) return false;
    const std::uint64_t at =
        outline.text_at.at(outline.own_texts() ? outline.text_of.at(position) : 0);
    const auto lines = [&record, at] {
      return [text = std::make_shared<RecordedTextLines>(record, at)](std::string& out) {
        return text->next(out);
      };
    };
    auto [known, added] = measured->try_emplace(at, 0);
    if (added) known->second = text_characters(lines());
    return notes_end_with_text(now.lines, known->second, lines());
  };
}

}  // namespace quillet::backup
