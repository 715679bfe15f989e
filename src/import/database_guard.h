// The guard over the database the program writes to: the lock that keeps
// other writers out and the notes survey that allows the writes (see
// database_guard.cpp), for the target choice and the note engine.
#pragma once

#include "import/note_engine.h"
#include "state/step.h"

namespace quillet::import {

using state::Session;

// Makes sure that the database of indiv_path may be written: takes the
// locks that keep other writers out (held until another database is
// chosen, a restart or the program's end) and the notes survey, or, when
// they are held, takes the survey again if someone else changed a file
// since. Returns false after showing why the database may not be written,
// with the restart-or-quit prompt; the caller goes to restart_or_quit.
bool guard_database(Session& s);
// After this program's own writes: the stamps of the files written (both
// when not told) as they are now, so that the writes are not taken for
// someone else's. A file not written keeps the stamp it had.
void restamp_database(Session& s, bool indiv = true, bool notes = true);

// The guard as the note engine's gate, over the session's open files.
class SessionGate : public WriteGate {
 public:
  explicit SessionGate(Session& s) : s_(s) {}
  bool database_writable() override { return guard_database(s_); }
  bool notes_writable(double rin) override;
  void written(bool indiv, bool notes) override { restamp_database(s_, indiv, notes); }
  std::uint64_t surveys() const override { return s_.database.surveys; }

 private:
  Session& s_;
};

}  // namespace quillet::import
