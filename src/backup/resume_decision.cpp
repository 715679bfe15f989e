// The resume decision: find the latest group with a held link, check that
// everyone recorded before it still holds the text and everyone after it
// still holds what it had, and take back what lies above the last
// individual holding the text.
#include "backup/resume_decision.h"

#include <algorithm>
#include <map>

namespace quillet::backup {
namespace {

enum class Held { after, before, neither };

Held held(const RecordedTurn& t, const LinkProbe& probe) {
  const std::optional<std::string> now = probe(t.link);
  if (!now) return Held::neither;
  if (*now == t.link.after) return Held::after;
  if (*now == t.link.before) return Held::before;
  return Held::neither;
}

ResumeDecision changed(std::uint32_t rin) {
  ResumeDecision d;
  d.outcome = ResumeDecision::Outcome::changed;
  d.changed_rin = rin;
  return d;
}

// Bytes 0 and 11 to 127 of a header, which no run changes.
bool same_but_last_block(const paf::NoteRecord& a, const paf::NoteRecord& b) {
  return a[0] == b[0] && std::equal(a.begin() + 11, a.end(), b.begin() + 11);
}

// The latest group with a held link, and what each of its individuals
// holds. In the groups after it no link was ever durable: each holds what
// it had, or, for an individual met earlier in the run, what its earlier
// turn left (or did not leave); the RIN of one that holds neither is set
// in `changed_rin`.
struct LatestGroup {
  std::optional<std::size_t> group;
  std::vector<Held> held;
  std::optional<std::uint32_t> changed_rin;
};

LatestGroup find_latest_group(const std::vector<RecordedGroup>& groups, const LinkProbe& probe) {
  std::map<std::uint32_t, std::size_t> first_group;  // by RIN
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const RecordedTurn& t : groups[g].turns) first_group.try_emplace(t.rin, g);
  }
  for (std::size_t g = groups.size(); g-- > 0;) {
    std::vector<Held> h;
    for (const RecordedTurn& t : groups[g].turns) h.push_back(held(t, probe));
    if (std::find(h.begin(), h.end(), Held::after) != h.end()) return {g, std::move(h), {}};
    for (std::size_t i = 0; i < h.size(); ++i) {
      const RecordedTurn& t = groups[g].turns[i];
      if (h[i] == Held::neither && first_group.at(t.rin) == g) return {{}, {}, t.rin};
    }
  }
  return {};
}

// Who holds the text, given the latest group with a held link: everyone
// of the groups before it (the last turn of each RIN there still holds
// the text, unless the latest group wrote over it) and the latest group's
// individuals that hold it, with its gaps. Returns the last turn holding
// the text, or sets `changed_rin` (and returns null) when the files say
// otherwise.
const RecordedTurn* find_holding(const std::vector<RecordedGroup>& groups,
                                 const LatestGroup& latest, const LinkProbe& probe,
                                 ResumeDecision& d, std::optional<std::uint32_t>& changed_rin) {
  std::map<std::uint32_t, const RecordedTurn*> last_before;  // by RIN
  for (std::size_t g = 0; g < *latest.group; ++g) {
    for (const RecordedTurn& t : groups[g].turns) {
      last_before[t.rin] = &t;
      d.holding.push_back(t.position);
    }
  }
  const RecordedTurn* last_holding = nullptr;
  std::map<std::uint32_t, Held> in_latest;
  const std::vector<RecordedTurn>& turns = groups[*latest.group].turns;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    if (latest.held[i] == Held::neither) {
      changed_rin = turns[i].rin;
      return nullptr;
    }
    in_latest[turns[i].rin] = latest.held[i];
    if (latest.held[i] == Held::after) {
      d.holding.push_back(turns[i].position);
      last_holding = &turns[i];
    }
  }
  for (std::size_t i = 0; i < turns.size() && &turns[i] != last_holding; ++i) {
    if (latest.held[i] == Held::before) d.gaps.push_back(turns[i].position);
  }
  for (const auto& [rin, t] : last_before) {
    const auto it = in_latest.find(rin);
    if (it != in_latest.end() && it->second == Held::after) continue;
    if (held(*t, probe) != Held::after) {
      changed_rin = rin;
      return nullptr;
    }
  }
  std::sort(d.holding.begin(), d.holding.end());
  return last_holding;
}

// The files after the last individual holding the text: what any group
// reserved beyond its blocks is taken back.
void take_back_reserved(const std::vector<RecordedGroup>& groups, const LatestGroup& latest,
                        const RecordedTurn* last_holding, const NotesNow& now, ResumeDecision& d) {
  d.header = now.header;
  d.length = now.length;
  if (last_holding) {
    const RecordedGroup& g = groups[*latest.group];
    const std::uint64_t next_free = last_holding->next_free_after;
    d.header = g.header_before;
    d.length = g.length_before;
    if (next_free > g.next_free_before) {
      paf::put_last_block(d.header, static_cast<std::uint32_t>(next_free - 1));
      d.length = std::max(d.length, next_free * paf::kNoteBlockSize);
    }
  } else if (!groups.empty()) {
    d.header = groups.front().header_before;
    d.length = groups.front().length_before;
  }
}

}  // namespace

ResumeDecision decide_resume(const RunRecord& record, const NotesNow& now, const LinkProbe& probe) {
  if (record.end == RunEnd::finished) return {};
  const std::vector<RecordedGroup>& groups = record.groups;

  const LatestGroup latest = find_latest_group(groups, probe);
  if (latest.changed_rin) return changed(*latest.changed_rin);

  ResumeDecision d;
  d.outcome = ResumeDecision::Outcome::resumable;
  const RecordedTurn* last_holding = nullptr;
  if (latest.group) {
    std::optional<std::uint32_t> changed_rin;
    last_holding = find_holding(groups, latest, probe, d, changed_rin);
    if (changed_rin) return changed(*changed_rin);
    d.resume_from = last_holding->position + 1;
  }
  if (record.end == RunEnd::stopped) {
    if (record.stopped_at < d.resume_from) return changed(0);
    d.resume_from = record.stopped_at;
  }

  take_back_reserved(groups, latest, last_holding, now, d);
  // What was reserved only ever raised last_block and the length.
  if (!same_but_last_block(now.header, d.header) ||
      !(paf::parse_last_block(now.header) >= paf::parse_last_block(d.header)) ||
      now.length < d.length) {
    return changed(0);
  }
  const bool to_do = d.resume_from < record.start.rins.size() || !d.gaps.empty();
  if (!to_do && now.header == d.header && now.length == d.length) {
    d.outcome = ResumeDecision::Outcome::nothing_to_do;
  }
  return d;
}

}  // namespace quillet::backup
