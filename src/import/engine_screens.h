// The note engine's screens: the STANDBY lines and the progress, the
// limit screen, and the refusals, drawn as the engine reports (see
// note_engine.h). Only the step append_notes shows them.
#pragma once

#include "console/console.h"
#include "import/note_engine.h"
#include "state/program_state.h"

namespace quillet::import {

class EngineScreens : public AppendReporter {
 public:
  // Draws on `con`; reads target_kind, text_name and current_rin of `st`.
  EngineScreens(console::Console& con, const state::ProgramState& st) : con_(con), st_(st) {}

  void started() override;
  void line_read(double count) override;
  // The limit screen; its key is waited for and decides nothing.
  void line_limit() override;
  // A message below the progress lines, then a key that decides nothing.
  void refused(AppendOutcome why) override;
  void committing() override;

 private:
  void tell_and_wait(std::string_view before, bool with_rin, std::string_view after);
  void notes_full();

  console::Console& con_;
  const state::ProgramState& st_;
};

}  // namespace quillet::import
