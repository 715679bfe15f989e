// The record a run keeps of what it is about to do, so that after any stop
// (a kill or a power cut included) `quillet resume` can tell from it and
// the files which individuals already hold the text, give it to exactly
// the others, and take back the blocks reserved and reached by nobody.
//
// A run writes it before its first write to the database: its start (the
// text as the planner takes it, and the RINs in the order the run visits
// them), then, before the writes of each group of individuals committed
// together, one group (the files before it, and for each individual the
// blocks it takes and the write that makes its text reachable), and a last
// line when the run ends or stops cleanly. Each part ends in a digest of
// its own lines and is synced before anything relies on it, so a part cut
// short by a crash is seen and ignored with everything after it.
//
//   quillet run record
//   run: add TEXT.TXT to RIN 1, 2, 5
//   line: 414243                 (a line of the text, hexadecimal; one per line)
//   limit: no                    (yes: the text went on past the line limit)
//   rins: 1-2 5                  (the run's order; a range a-b runs upwards)
//   sum: <32 hex digits>
//
// A run in which each individual has a text of its own (quillet add
// --map) starts with another title, which a reader of one text refuses,
// then each distinct text (its lines and limit after a line "text:") and,
// after the RINs, the text of each position by its place among them:
//
//   quillet run record of own texts
//   run: add the texts of MAP.CSV to 3 individuals of the map
//   text:
//   line: 414243
//   limit: no
//   text:
//   limit: yes
//   rins: 4 2 7
//   texts: 0 1 0
//   sum: <32 hex digits>
//
//   group: 1 <header, 256 hex digits> <next free block> <NOTES2.DAT length>
//   turn: 0 1 9 10 pointer 2 0 9          (position rin blocks-from blocks-to
//   turn: 1 2 10 10 chain 15 2 <d> <d> 13  kind, then the link: see below)
//   sum: <32 hex digits>
//   finished: 1                  (or "stopped: <position> 1": the next to do)
//   sum: <32 hex digits>
//
// Each group names its number among the record's groups (1, 2, ...) and
// the end how many there are, so that a record that lost some of its
// groups while keeping later parts is seen. A record of an older version
// names neither ("group: <header> ..." and "finished"), and reads as it
// always did.
//
// The link of a first note is the individual's notes pointer in record
// `record` of INDIV2.DAT, before and after; that of a chain is the last
// write of the chain's records, `count` records of NOTES2.DAT from
// `record`, as a digest of their bytes before and after, then the other
// records the link rewrites ("-" for none).
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backup/sha256.h"
#include "paf/note_block.h"

namespace quillet::backup {

struct RecordedLink {
  enum class Kind { notes_pointer, chain_end };
  Kind kind = Kind::notes_pointer;
  // notes_pointer: the INDIV2.DAT record; chain_end: the first NOTES2.DAT
  // record of the write that makes the text reachable.
  std::uint32_t record = 0;
  std::uint32_t count = 1;  // chain_end: records in that write (1 or 2)
  // notes_pointer: the pointer as a decimal number; chain_end: link_digest
  // of the records' bytes.
  std::string before;
  std::string after;
  std::vector<std::uint32_t> others;  // chain_end: the chain's other rewritten records
  bool operator==(const RecordedLink&) const = default;
};

struct RecordedTurn {
  std::uint32_t position = 0;  // in the run's order, from 0
  std::uint32_t rin = 0;
  // The blocks it takes: from next_free_before up to next_free_after.
  std::uint64_t next_free_before = 0;
  std::uint64_t next_free_after = 0;
  RecordedLink link;
  bool operator==(const RecordedTurn&) const = default;
};

// Individuals committed together. Their RINs differ; the links of a group
// are written only once every link of the groups before it is durable.
struct RecordedGroup {
  paf::NoteRecord header_before{};  // NOTES2.DAT's header before the group
  std::uint64_t next_free_before = 0;
  std::uint64_t length_before = 0;  // NOTES2.DAT's length before the group
  std::vector<RecordedTurn> turns;
  // Its place among the record's groups, from 1; 0 in a record of an older
  // version, whose groups name none.
  std::uint32_t number = 0;
  bool operator==(const RecordedGroup&) const = default;
};

// One text as the planner takes it.
struct RecordedText {
  std::vector<std::string> lines;
  bool past_limit = false;  // the text went on past the line limit
  auto operator<=>(const RecordedText&) const = default;
};

struct RunStart {
  std::string run;                  // what the run is, for people ("add TEXT.TXT to RIN 12")
  std::vector<std::string> lines;   // the text's lines as the planner takes them
  bool past_limit = false;          // the text went on past the line limit
  std::vector<std::uint32_t> rins;  // the RINs in the order the run visits them
  // A run of own texts (own_texts() true): the distinct texts, and for
  // each position of `rins` the place of its text among them; `lines` and
  // `past_limit` are then unused.
  std::vector<RecordedText> texts;
  std::vector<std::uint32_t> text_of;
  bool own_texts() const { return !text_of.empty(); }
  bool operator==(const RunStart&) const = default;
};

enum class RunEnd {
  open,      // no end recorded: the run is running, or was cut short by a kill
  finished,  // the run reached its end
  stopped,   // the run stopped cleanly before position stopped_at
};

struct RunRecord {
  RunStart start;
  std::vector<RecordedGroup> groups;
  RunEnd end = RunEnd::open;
  std::uint32_t stopped_at = 0;  // RunEnd::stopped: the next position to do
  // Whether its groups and end name their numbers (false: a record of an
  // older version).
  bool numbered = false;
  // The bytes of the text up to the end of the last whole part: where a
  // part appended later goes, over whatever a crash left after it.
  std::size_t whole_bytes = 0;
};

// The parts of a record, each ending in its digest line. A group of
// number 0, and an end without the count of groups, are written as an
// older version wrote them.
std::string format_start(const RunStart& s);
std::string format_group(const RecordedGroup& g);
std::string format_end(RunEnd end, std::uint32_t stopped_at);
// The group as the record's group number `number` (from 1).
std::string format_group(const RecordedGroup& g, std::uint32_t number);
// The end of a record of `groups` groups.
std::string format_end(RunEnd end, std::uint32_t stopped_at, std::uint32_t groups);

// The start of a run of own texts made as its texts are read, one
// position at a time, so that no more than one text is held: each distinct
// text goes out once, known again by a digest of it, and the seal is the
// digest of the part's bytes as they go out. The bytes are those
// format_start gives for the same run.
class OwnTextsStart {
 public:
  explicit OwnTextsStart(const std::string& run);
  // The text of the next position.
  void add(const RecordedText& t);
  // The bytes made since the last take, to be written next, and how many.
  std::string take();
  std::size_t pending_bytes() const { return pending_.size(); }
  // The rest of the part: the RINs, the text of each position, the seal.
  std::string finish(const std::vector<std::uint32_t>& rins);
  // Where the lines of each distinct text begin, from the part's first
  // byte, and the place among them of each position's text so far: what
  // read_run_outline reads back as RunOutline::text_at and text_of.
  const std::vector<std::uint64_t>& text_at() const { return text_at_; }
  const std::vector<std::uint32_t>& text_of() const { return text_of_; }

 private:
  std::string pending_;
  std::uint64_t taken_ = 0;  // the bytes taken so far
  std::vector<std::uint64_t> text_at_;
  Sha256 sum_;
  std::map<Digest, std::uint32_t> seen_;  // each distinct text's digest, and its place
  std::vector<std::uint32_t> text_of_;
};

// The record up to its first part that is cut short, damaged or not in
// order; nothing when its start is not whole (no run can be resumed from
// it). Holds the whole record: for records known to be small. A record
// in a file is read a part at a time (run_record_reader.h).
std::optional<RunRecord> parse_run_record(const std::string& text);

// The groups of a record, each read when it is wanted, so that a record
// of any number of groups is decided on holding one or two of them.
class RecordedGroups {
 public:
  virtual ~RecordedGroups() = default;
  virtual std::size_t size() const = 0;
  // Group `g` (below size()). Throws FileError when it cannot be read as
  // it was first read.
  virtual RecordedGroup at(std::size_t g) const = 0;
};

// What a decision on a run needs of its record: its groups, its RINs in
// its order, and how it ended.
struct RecordedRun {
  const RecordedGroups& groups;
  std::span<const std::uint32_t> rins;
  RunEnd end = RunEnd::open;
  std::uint32_t stopped_at = 0;
};

// The groups of a record held whole.
class GroupsInMemory : public RecordedGroups {
 public:
  explicit GroupsInMemory(const std::vector<RecordedGroup>& groups) : groups_(groups) {}
  std::size_t size() const override { return groups_.size(); }
  RecordedGroup at(std::size_t g) const override { return groups_.at(g); }

 private:
  const std::vector<RecordedGroup>& groups_;
};

// The digest of the bytes of a chain's last write, as a group records it.
std::string link_digest(const std::vector<std::uint8_t>& bytes);

}  // namespace quillet::backup
