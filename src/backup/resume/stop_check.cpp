// The check behind an undo after a stop that recorded nothing: both files
// compared with their copies record by record, each difference matched
// with what the run's record says it writes.
#include "backup/resume/internal/stop_check.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <span>

#include "backup/resume/resume_decision.h"
#include "backup/resume/run_files.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/record_file.h"

namespace quillet::backup {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Differs = std::function<bool(std::uint32_t record, Bytes was, Bytes now)>;

constexpr std::size_t kChunkRecords = 2048;

paf::RecordFile open_records(os::FileSystem& fs, const std::string& path, std::size_t size) {
  return {fs.open(path, os::OpenMode::read_only), size};
}

// Calls `explained` for each record of `now` that differs from the copy's
// (either read as zeros past its end, a part of a record too); false at
// the first it refuses.
bool each_difference(paf::RecordFile& copy, paf::RecordFile& now, const Differs& explained) {
  const std::size_t size = copy.record_size();
  std::vector<std::uint8_t> a(kChunkRecords * size);
  std::vector<std::uint8_t> b(kChunkRecords * size);
  const std::uint64_t records = (now.length() + size - 1) / size;
  for (std::uint64_t first = 1; first <= records; first += kChunkRecords) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkRecords, records - first + 1));
    const std::span<std::uint8_t> was(a.data(), n * size);
    const std::span<std::uint8_t> is(b.data(), n * size);
    copy.read(static_cast<std::uint32_t>(first), was);
    now.read(static_cast<std::uint32_t>(first), is);
    for (std::size_t i = 0; i < n; ++i) {
      const Bytes w = was.subspan(i * size, size);
      const Bytes x = is.subspan(i * size, size);
      if (std::equal(w.begin(), w.end(), x.begin())) continue;
      if (!explained(static_cast<std::uint32_t>(first + i), w, x)) return false;
    }
  }
  return true;
}

// `now` is `was` with its bytes from some point on set to zero, as the
// note file check clears a record behind its end marker.
bool cleared_at_end(Bytes was, Bytes now) {
  const auto differ = std::mismatch(was.begin(), was.end(), now.begin());
  return std::all_of(differ.second, now.end(), [](std::uint8_t c) { return c == 0; });
}

// What the record says the run writes, sorted to be looked up: the notes
// pointers as before and after by INDIV2.DAT record (a pointer written
// other than as a number is written is never met), and the NOTES2.DAT
// records its links rewrite.
struct RunWrites {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pointers;  // record, pointer
  std::vector<std::uint32_t> pointer_records;
  std::vector<std::uint32_t> link_records;
};

template <typename T>
void sort_unique(std::vector<T>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  v.shrink_to_fit();
}

void add_pointer(RunWrites& w, std::uint32_t record, const std::string& pointer) {
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(pointer.data(), pointer.data() + pointer.size(), n);
  if (ec == std::errc{} && end == pointer.data() + pointer.size() && std::to_string(n) == pointer) {
    w.pointers.emplace_back(record, n);
  }
}

RunWrites run_writes(const RecordedRun* run) {
  RunWrites w;
  if (!run) return w;
  for (std::size_t g = 0; g < run->groups.size(); ++g) {
    for (const RecordedTurn& t : run->groups.at(g).turns) {
      const RecordedLink& l = t.link;
      if (l.kind == RecordedLink::Kind::notes_pointer) {
        w.pointer_records.push_back(l.record);
        add_pointer(w, l.record, l.before);
        add_pointer(w, l.record, l.after);
        continue;
      }
      for (std::uint32_t i = 0; i < l.count; ++i) w.link_records.push_back(l.record + i);
      w.link_records.insert(w.link_records.end(), l.others.begin(), l.others.end());
    }
  }
  sort_unique(w.pointers);
  sort_unique(w.pointer_records);
  sort_unique(w.link_records);
  return w;
}

bool indiv_explained(const RunWrites& w, std::uint32_t record, Bytes was, Bytes now) {
  if (!std::binary_search(w.pointer_records.begin(), w.pointer_records.end(), record)) {
    return false;
  }
  paf::IndividualRecord a;
  paf::IndividualRecord b;
  std::copy(was.begin(), was.end(), a.bytes.begin());
  std::copy(now.begin(), now.end(), b.bytes.begin());
  const auto known = [&](std::uint32_t pointer) {
    return std::binary_search(w.pointers.begin(), w.pointers.end(), std::pair(record, pointer));
  };
  const bool both = known(a.notes_ref()) && known(b.notes_ref());
  a.set_notes_ref(0);
  b.set_notes_ref(0);
  return both && a.bytes == b.bytes;
}

bool notes_explained(const RunWrites& w, bool recorded, std::uint64_t first_free_record,
                     std::uint32_t record, Bytes was, Bytes now) {
  if (record == 1) {
    return recorded && was[0] == now[0] &&
           std::equal(was.begin() + 11, was.end(), now.begin() + 11);
  }
  if (recorded && (record >= first_free_record ||
                   std::binary_search(w.link_records.begin(), w.link_records.end(), record))) {
    return true;
  }
  return record >= 5 && cleared_at_end(was, now);
}

}  // namespace

std::optional<std::string> unexplained_change(os::FileSystem& fs, const BackedUpPair& files,
                                              const RecordedRun* run) {
  const bool recorded = run != nullptr;
  const RunWrites writes = run_writes(run);
  paf::IndividualFile indiv{open_records(fs, files.indiv, paf::IndividualRecord::kSize)};
  paf::IndividualFile indiv_copy{open_records(fs, files.indiv_copy, paf::IndividualRecord::kSize)};
  if (indiv.records.length() != indiv_copy.records.length() ||
      !each_difference(indiv_copy.records, indiv.records, [&](std::uint32_t r, Bytes a, Bytes b) {
        return indiv_explained(writes, r, a, b);
      })) {
    return files.indiv;
  }

  paf::NotesFile notes{open_records(fs, files.notes, paf::kNoteRecordSize)};
  paf::NotesFile notes_copy{open_records(fs, files.notes_copy, paf::kNoteRecordSize)};
  const std::optional<std::uint64_t> free_block =
      paf::next_free_block(paf::parse_last_block(paf::read_note_record(notes_copy, 1).record));
  const std::uint64_t first_free_record = free_block ? 2 * *free_block + 1 : UINT64_MAX;
  if (notes.records.length() < notes_copy.records.length() ||
      !each_difference(notes_copy.records, notes.records, [&](std::uint32_t r, Bytes a, Bytes b) {
        return notes_explained(writes, recorded, first_free_record, r, a, b);
      })) {
    return files.notes;
  }
  if (run) {
    const ResumeDecision d = decide_resume(*run, notes_now(notes), link_probe(indiv, notes));
    if (d.outcome != ResumeDecision::Outcome::changed) return std::nullopt;
    // The file that holds the changed individual's link.
    for (std::size_t g = 0; g < run->groups.size(); ++g) {
      for (const RecordedTurn& t : run->groups.at(g).turns) {
        if (t.rin == d.changed_rin && t.link.kind == RecordedLink::Kind::notes_pointer) {
          return files.indiv;
        }
      }
    }
    return files.notes;
  }
  return std::nullopt;
}

std::optional<std::string> unexplained_change(os::FileSystem& fs, const BackedUpPair& files,
                                              const std::optional<RunRecord>& record) {
  if (!record) return unexplained_change(fs, files, static_cast<const RecordedRun*>(nullptr));
  const GroupsInMemory groups(record->groups);
  const RecordedRun run{groups, record->start.rins, record->end, record->stopped_at};
  return unexplained_change(fs, files, &run);
}

}  // namespace quillet::backup
