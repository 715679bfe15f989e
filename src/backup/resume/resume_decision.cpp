// The resume decision: find the latest group with a held link, check that
// everyone recorded before it still holds the text and everyone after it
// still holds what it had, and take back what lies above the last
// individual holding the text. The groups are read from the record when
// they are wanted, so that what is held stays small whatever their number.
#include "backup/resume/resume_decision.h"

#include <algorithm>
#include <stdexcept>

namespace quillet::backup {
namespace {

enum class Held : std::uint8_t { after, before, neither, unknown };

Held held(const RecordedTurn& t, const LinkProbe& probe) {
  const std::optional<std::string> now = probe(t.link);
  if (!now) return Held::neither;
  if (*now == t.link.after) return Held::after;
  if (*now == t.link.before) return Held::before;
  return Held::neither;
}

using Change = ResumeDecision::Change;

ResumeDecision changed(Change change, std::uint32_t rin = 0, std::uint32_t block = 0,
                       std::uint32_t accounted = 0) {
  ResumeDecision d;
  d.outcome = ResumeDecision::Outcome::changed;
  d.change = change;
  d.changed_rin = rin;
  d.block = block;
  d.accounted = accounted;
  return d;
}

ResumeDecision changed(std::uint32_t rin) {
  return changed(rin == 0 ? Change::header : Change::notes, rin);
}

// The highest block the latest recorded commit reserved, and the length
// it left NOTES2.DAT at: no run of this record's left the header above
// them, so a header above them is a commit the record lost, or someone
// else's.
struct Reserved {
  std::uint32_t last_block = 0;
  std::uint64_t length = 0;
};
Reserved reserved_by(const RecordedGroup& g) {
  Reserved r{static_cast<std::uint32_t>(std::max(0.0, paf::parse_last_block(g.header_before))),
             g.length_before};
  for (const RecordedTurn& t : g.turns) {
    if (t.next_free_after > t.next_free_before) {
      r.last_block = std::max(r.last_block, static_cast<std::uint32_t>(t.next_free_after - 1));
      r.length = std::max(r.length, t.next_free_after * paf::kNoteBlockSize);
    }
  }
  return r;
}

// Whether the files show more than the record accounts for: a header
// above what its latest commit reserved, or a chain reaching above what
// is in use once the rest is taken back.
std::optional<ResumeDecision> unaccounted(const RecordedGroups& groups, const NotesNow& now,
                                          const ResumeDecision& d) {
  const Reserved top = reserved_by(groups.at(groups.size() - 1));
  const double now_last = paf::parse_last_block(now.header);
  if (now_last > top.last_block) {
    return changed(Change::header_above, 0, static_cast<std::uint32_t>(now_last), top.last_block);
  }
  if (now.length >
      std::max<std::uint64_t>(top.length, (top.last_block + 1ULL) * paf::kNoteBlockSize)) {
    return changed(Change::header);
  }
  const auto in_use = static_cast<std::uint32_t>(std::max(0.0, paf::parse_last_block(d.header)));
  if (now.reached && now.reached->block > in_use) {
    return changed(Change::block_above, now.reached->rin, now.reached->block, in_use);
  }
  return std::nullopt;
}

// Bytes 0 and 11 to 127 of a header, which no run changes.
bool same_but_last_block(const paf::NoteRecord& a, const paf::NoteRecord& b) {
  return a[0] == b[0] && std::equal(a.begin() + 11, a.end(), b.begin() + 11);
}

// The distinct RINs of the run, in order, with a few bytes of each: the
// first group it is met in, the position of its last turn before the
// latest group with a held link, and what its turn there holds.
class RinTable {
 public:
  explicit RinTable(const RecordedRun& run) : rins_(run.rins.begin(), run.rins.end()) {
    std::sort(rins_.begin(), rins_.end());
    rins_.erase(std::unique(rins_.begin(), rins_.end()), rins_.end());
    rins_.shrink_to_fit();
    first_group_.assign(rins_.size(), kNone);
    for (std::size_t g = 0; g < run.groups.size(); ++g) {
      for (const RecordedTurn& t : run.groups.at(g).turns) {
        std::uint32_t& first = first_group_.at(index(t.rin));
        if (first == kNone) first = static_cast<std::uint32_t>(g);
      }
    }
    last_before_.assign(rins_.size(), kNone);
    in_latest_.assign(rins_.size(), Held::unknown);
  }

  // A recorded turn's RIN is the run's at its position, so it is there.
  std::size_t index(std::uint32_t rin) const {
    const auto it = std::lower_bound(rins_.begin(), rins_.end(), rin);
    if (it == rins_.end() || *it != rin) throw std::out_of_range("a RIN not of the run");
    return static_cast<std::size_t>(it - rins_.begin());
  }
  std::uint32_t first_group(std::uint32_t rin) const { return first_group_[index(rin)]; }
  std::uint32_t& last_before(std::uint32_t rin) { return last_before_[index(rin)]; }
  Held& in_latest(std::uint32_t rin) { return in_latest_[index(rin)]; }

  static constexpr std::uint32_t kNone = UINT32_MAX;

 private:
  std::vector<std::uint32_t> rins_;
  std::vector<std::uint32_t> first_group_;
  std::vector<std::uint32_t> last_before_;
  std::vector<Held> in_latest_;
};

// The latest group with a held link, and what each of its individuals
// holds. In the groups after it no link was ever durable: each holds what
// it had, or, for an individual met earlier in the run, what its earlier
// turn left (or did not leave); the RIN of one that holds neither is set
// in `changed_rin`.
struct LatestGroup {
  std::optional<std::size_t> index;
  RecordedGroup group;
  std::vector<Held> held;
  std::optional<std::uint32_t> changed_rin;
};

LatestGroup find_latest_group(const RecordedGroups& groups, const RinTable& rins,
                              const LinkProbe& probe) {
  for (std::size_t g = groups.size(); g-- > 0;) {
    RecordedGroup group = groups.at(g);
    std::vector<Held> h;
    for (const RecordedTurn& t : group.turns) h.push_back(held(t, probe));
    if (std::find(h.begin(), h.end(), Held::after) != h.end()) {
      return {g, std::move(group), std::move(h), {}};
    }
    for (std::size_t i = 0; i < h.size(); ++i) {
      const RecordedTurn& t = group.turns[i];
      if (h[i] == Held::neither && rins.first_group(t.rin) == g) return {{}, {}, {}, t.rin};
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
const RecordedTurn* find_holding(const RecordedGroups& groups, const LatestGroup& latest,
                                 RinTable& rins, const LinkProbe& probe, ResumeDecision& d,
                                 std::optional<std::uint32_t>& changed_rin) {
  for (std::size_t g = 0; g < *latest.index; ++g) {
    for (const RecordedTurn& t : groups.at(g).turns) {
      rins.last_before(t.rin) = t.position;
      d.holding.push_back(t.position);
    }
  }
  const RecordedTurn* last_holding = nullptr;
  const std::vector<RecordedTurn>& turns = latest.group.turns;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    if (latest.held[i] == Held::neither) {
      changed_rin = turns[i].rin;
      return nullptr;
    }
    rins.in_latest(turns[i].rin) = latest.held[i];
    if (latest.held[i] == Held::after) {
      d.holding.push_back(turns[i].position);
      last_holding = &turns[i];
    }
  }
  for (std::size_t i = 0; i < turns.size() && &turns[i] != last_holding; ++i) {
    if (latest.held[i] == Held::before) d.gaps.push_back(turns[i].position);
  }
  // The last turn before the latest group of each RIN it did not write
  // over must still hold the text; the lowest RIN that does not is told.
  std::optional<std::uint32_t> lowest;
  for (std::size_t g = 0; g < *latest.index; ++g) {
    for (const RecordedTurn& t : groups.at(g).turns) {
      if (rins.last_before(t.rin) != t.position || rins.in_latest(t.rin) == Held::after) continue;
      if ((!lowest || t.rin < *lowest) && held(t, probe) != Held::after) lowest = t.rin;
    }
  }
  if (lowest) {
    changed_rin = lowest;
    return nullptr;
  }
  std::sort(d.holding.begin(), d.holding.end());
  return last_holding;
}

// The files after the last individual holding the text: what any group
// reserved beyond its blocks is taken back.
void take_back_reserved(const RecordedGroups& groups, const LatestGroup& latest,
                        const RecordedTurn* last_holding, const NotesNow& now, ResumeDecision& d) {
  d.header = now.header;
  d.length = now.length;
  if (last_holding) {
    const RecordedGroup& g = latest.group;
    const std::uint64_t next_free = last_holding->next_free_after;
    d.header = g.header_before;
    d.length = g.length_before;
    if (next_free > g.next_free_before) {
      paf::put_last_block(d.header, static_cast<std::uint32_t>(next_free - 1));
      d.length = std::max(d.length, next_free * paf::kNoteBlockSize);
    }
  } else if (groups.size() > 0) {
    const RecordedGroup first = groups.at(0);
    d.header = first.header_before;
    d.length = first.length_before;
  }
}

}  // namespace

ResumeDecision decide_resume(const RecordedRun& run, const NotesNow& now, const LinkProbe& probe) {
  if (run.end == RunEnd::finished) return {};
  const RecordedGroups& groups = run.groups;
  // A run records its first commit with its start, in one write: a record
  // without one lost its parts, and the files cannot be checked against it.
  if (groups.size() == 0 && run.end == RunEnd::open) return changed(Change::no_commits);

  RinTable rins(run);
  const LatestGroup latest = find_latest_group(groups, rins, probe);
  if (latest.changed_rin) return changed(*latest.changed_rin);

  ResumeDecision d;
  d.outcome = ResumeDecision::Outcome::resumable;
  const RecordedTurn* last_holding = nullptr;
  if (latest.index) {
    std::optional<std::uint32_t> changed_rin;
    last_holding = find_holding(groups, latest, rins, probe, d, changed_rin);
    if (changed_rin) return changed(*changed_rin);
    d.resume_from = last_holding->position + 1;
  }
  if (run.end == RunEnd::stopped) {
    if (run.stopped_at < d.resume_from) return changed(0);
    d.resume_from = run.stopped_at;
  }

  take_back_reserved(groups, latest, last_holding, now, d);
  // What was reserved only ever raised last_block and the length.
  if (!same_but_last_block(now.header, d.header) ||
      !(paf::parse_last_block(now.header) >= paf::parse_last_block(d.header)) ||
      now.length < d.length) {
    return changed(0);
  }
  if (groups.size() > 0) {
    if (auto unexplained = unaccounted(groups, now, d)) return *unexplained;
  }
  const bool to_do = d.resume_from < run.rins.size() || !d.gaps.empty();
  if (!to_do && now.header == d.header && now.length == d.length) {
    d.outcome = ResumeDecision::Outcome::nothing_to_do;
  }
  return d;
}

ResumeDecision decide_resume(const RunRecord& record, const NotesNow& now, const LinkProbe& probe) {
  const GroupsInMemory groups(record.groups);
  return decide_resume({groups, record.start.rins, record.end, record.stopped_at}, now, probe);
}

}  // namespace quillet::backup
