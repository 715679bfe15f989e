// The note engine's screens: the STANDBY lines and the progress, the
// limit screen, and the refusals, drawn as the engine reports (see
// notes/note_engine.h). Only the step append_notes shows them.
#pragma once

#include "console/console.h"
#include "notes/note_engine.h"
#include "state/program_state.h"

namespace quillet::flow {

class EngineScreens : public notes::AppendReporter {
 public:
  // Draws on `con`; reads target, text_name and current_rin of `st`.
  EngineScreens(console::Console& con, const state::ProgramState& st) : con_(con), st_(st) {}

  void started() override;
  void line_read(std::uint32_t count) override;
  // The limit screen; its key is waited for and decides nothing.
  void line_limit() override;
  // A message below the progress lines, then a key that decides nothing.
  void refused(notes::AppendOutcome why) override;
  void committing() override;

 private:
  void tell_and_wait(std::string_view before, bool with_rin, std::string_view after);
  void notes_full();

  console::Console& con_;
  const state::ProgramState& st_;
};

}  // namespace quillet::flow
