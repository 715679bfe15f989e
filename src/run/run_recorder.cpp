/*
 * Turns the engine's planned commits into groups of a run's record and writes each one before the
 * commit it describes. The first before_commit asks for the place and the run's RINs and creates
 * the record with that group already in it; later commits append theirs to the same writer. The
 * text, or the source of own texts, must therefore be in hand before the first commit. A position
 * carried from commit to commit ties each group to its place in the run.
 */
#include "run/run_recorder.h"

#include <cassert>
#include <cerrno>

#include "backup/resume/run_files.h"
#include "os/file_error.h"

namespace quillet::run {
namespace {

// A turn that sets a new notes reference is recorded by the change to the individual's record, any
// other by its writes to the chain, before and after bytes alike. The next free block moves on by
// the new blocks: from 40 with three of them, to 43.
backup::RecordedTurn recorded_turn(const notes::PlannedTurn& t, std::uint32_t position) {
  backup::RecordedTurn r;
  r.position = position;
  r.rin = static_cast<std::uint32_t>(t.rin);
  r.next_free_before = t.next_free_before;
  r.next_free_after = t.next_free_before + t.plan.new_blocks.size();
  if (t.plan.new_notes_ref) {
    r.link = backup::pointer_link(t.indiv_record, t.individual.notes_ref(), *t.plan.new_notes_ref);
    return r;
  }
  std::vector<backup::ChainWrite> writes;
  for (const notes::RecordWrite& w : t.plan.chain) writes.push_back({w.record, w.before, w.bytes});
  r.link = backup::chain_link(writes, t.plan.last_block_whole);
  return r;
}

}  // namespace

backup::RecordedGroup recorded_group(const notes::PlannedTurn& now,
                                     std::span<const notes::PlannedTurn> ahead,
                                     std::uint32_t position) {
  backup::RecordedGroup g;
  g.header_before = now.header_before;
  g.next_free_before = now.next_free_before;
  g.length_before = now.length_before;
  g.turns.push_back(recorded_turn(now, position));
  for (std::size_t i = 0; i < ahead.size(); ++i) {
    // A refused turn is left out but keeps its position: with `now` at 4 and the second of three
    // ahead refused, the group holds 4, 5 and 7.
    if (ahead[i].refused) continue;
    g.turns.push_back(recorded_turn(ahead[i], position + 1 + static_cast<std::uint32_t>(i)));
  }
  return g;
}

RunRecorder::RunRecorder(os::FileSystem& fs, std::function<Place()> where, std::string run)
    : fs_(fs), where_(std::move(where)) {
  start_.run = std::move(run);
}

void RunRecorder::take_text(std::vector<std::string> lines, bool past_limit) {
  // Tests whether a text was taken, not its value: one within the limit stores false and still
  // counts.
  if (text_) return;
  start_.lines = std::move(lines);
  start_.past_limit = past_limit;
  text_ = past_limit;
}

void RunRecorder::before_commit(const notes::PlannedTurn& now,
                                std::span<const notes::PlannedTurn> ahead,
                                const std::function<std::vector<notes::Rin>()>& run) {
  std::optional<Place> place;
  if (!writer_) {
    place = where_();
    start_.rins = run();
  }
  // The individual's place in the run: the next one of its RIN from where
  // the last commit's turns ended.
  std::uint32_t position = next_position_;
  while (position < start_.rins.size() && start_.rins[position] != now.rin) ++position;
  if (position >= start_.rins.size() || (!text_ && !own_texts_)) {
    throw os::FileError(os::FileOp::write, writer_ ? writer_->path() : place->path, EINVAL,
                        "RIN " + std::to_string(static_cast<std::uint32_t>(now.rin)) +
                            " is not where the run's record expects it");
  }
  const backup::RecordedGroup g = recorded_group(now, ahead, position);
  if (writer_) {
    writer_->add_group(g);
  } else if (own_texts_) {
    backup::RunOutline outline;
    writer_ = backup::RunRecordWriter::create_own(
        fs_, place->data_dir, place->path, start_.run, start_.rins,
        [&](const backup::RunRecordWriter::EachText& each) { own_texts_(start_.rins, each); }, &g,
        &outline, place->name, place->heading);
    if (made_) *made_ = {writer_->file(), std::move(outline)};
  } else {
    writer_ = backup::RunRecordWriter::create(fs_, place->data_dir, place->path, start_, &g,
                                              place->name, place->heading);
    start_.lines.clear();  // written; no longer held
  }
  // Moved on only once the group is recorded, past refused turns too. It lets a repeated RIN find
  // its next place: in 7, 9, 7, after a commit of the first 7 alone, the search starts at 1 and
  // finds the second 7 at 2.
  next_position_ = position + 1 + static_cast<std::uint32_t>(ahead.size());
}

std::string RunRecorder::finished() {
  if (!writer_ || ended_) return {};
  // Set before the writing, so that an end that fails is told once and not tried again.
  ended_ = true;
  try {
    writer_->end(backup::RunEnd::finished);
    writer_->close();
  } catch (const os::FileError& e) {
    writer_->close();
    return std::string("could not record the run's end in ") + writer_->path() + ": " + e.what();
  }
  return {};
}

}  // namespace quillet::run
