/*
 * Draws the note engine's reports at fixed places on the screen. The labels are laid down once by
 * started; line_read and committing then write just the number behind them, so they count on that
 * layout still standing. The RIN and the target are read from the program state at the moment of
 * each call, so current_rin must already be the individual being reported. The limit screen and
 * the refusals that show a message return only after a key, which holds the engine up meanwhile.
 */
#include "flow/internal/engine_screens.h"

#include "console/cp437.h"
#include "console/grid.h"

namespace quillet::flow {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;
using notes::AppendOutcome;

}  // namespace

void EngineScreens::started() {
  con_.erase_span(10, 15, 64);
  con_.place_cursor(10, 30);
  con_.put_line("** STANDBY **");
  if (notes::multi_rin(st_.target)) {
    // The label on row 13 or, for a single RIN, on row 12 starts at column 26 and is 18 characters
    // long with its closing blank, so the number belongs at 26 + 18 = column 44. Rewording a label
    // means moving that column in line_read and committing too.
    con_.place_cursor(12, 26);
    con_.put_line("Adding file: " + console::typed_to_cp437(st_.text_name));
    con_.place_cursor(13, 26);
    con_.put_line("To notes in Rin # ");
  } else {
    con_.place_cursor(12, 26);
    con_.put_line("Processing line # ");
  }
  con_.refresh();
}

void EngineScreens::line_read(std::uint32_t count) {
  // With several RINs the count is ignored: the same RIN is written again for each line read, and
  // the number changes only when current_rin does.
  if (notes::multi_rin(st_.target)) {
    con_.place_cursor(13, 44);
    con_.put_number(st_.current_rin);
  } else {
    con_.place_cursor(12, 44);
    con_.put_number(count);
  }
  con_.put_line();
  con_.refresh();
}

void EngineScreens::line_limit() {
  con_.clear_screen();
  con_.set_colours(kWhite, kBlack);
  con_.place_cursor(2, 1);
  con_.put_text("You have reached the limit of ");
  con_.set_colours(kBrightWhite, kBlack);
  con_.put_text("704 ");
  con_.set_colours(kWhite, kBlack);
  con_.put_text("lines of text for ");
  con_.put_text("RIN #");
  con_.set_colours(kBrightWhite, kBlack);
  con_.put_number(st_.current_rin);
  con_.set_colours(kWhite, kBlack);
  con_.place_cursor(4, 1);
  con_.put_text("Input from ");
  con_.set_colours(kBrightWhite, kBlack);
  con_.put_text(console::typed_to_cp437(st_.text_name));
  con_.set_colours(kWhite, kBlack);
  con_.put_text(" terminated.");
  con_.place_cursor(6, 1);
  con_.put_text("Press any key to continue ");
  con_.read_key();
}

void EngineScreens::refused(AppendOutcome why) {
  switch (why) {
    case AppendOutcome::rin_not_in_file:
      tell_and_wait("RIN #", true, "is not in INDIV2.DAT; nothing was added.");
      return;
    case AppendOutcome::header_damaged:
      tell_and_wait("The header of NOTES2.DAT is damaged; nothing was added.", false, "");
      return;
    case AppendOutcome::chain_damaged:
      tell_and_wait("Notes of RIN #", true, "are damaged; left unchanged.");
      return;
    case AppendOutcome::notes_full: notes_full(); return;
    // These two outcomes draw nothing and wait for no key.
    case AppendOutcome::extended:
    case AppendOutcome::database_refused: return;
  }
}

void EngineScreens::committing() {
  // For other targets row 13 is left alone; the single-RIN layout has no label there.
  if (st_.target != notes::Target::all) return;
  con_.place_cursor(13, 44);
  con_.put_number(st_.current_rin);
  con_.put_line();
}

// `before`, current_rin as a number when `with_rin`, `after`, below the
// progress lines. The lines go again after the key so that the next
// individual's progress stands alone.
void EngineScreens::tell_and_wait(std::string_view before, bool with_rin, std::string_view after) {
  con_.warning_tone();
  con_.set_colours(kWhite, kBlack);
  con_.place_cursor(15, 15);
  con_.put_text(before);
  if (with_rin) con_.put_number(st_.current_rin);
  con_.put_text(after);
  con_.place_cursor(17, 15);
  con_.put_text("Press any key to continue ");
  con_.read_key();
  con_.erase_span(15, 1, console::kCols);
  con_.erase_span(17, 1, console::kCols);
}

// Over the progress lines: the run ends after this individual.
void EngineScreens::notes_full() {
  con_.warning_tone();
  con_.set_colours(kWhite, kBlack);
  // Rows 10 to 14 take in everything started drew (rows 10, 12 and 13). Unlike in tell_and_wait,
  // the message is not erased after the key.
  for (int row = 10; row <= 14; ++row) con_.erase_span(row, 1, console::kCols);
  con_.place_cursor(10, 10);
  con_.put_text("NOTES2.DAT is full: the notes of RIN #");
  con_.put_number(st_.current_rin);
  con_.put_text("are left unchanged.");
  con_.place_cursor(12, 10);
  con_.put_text("Press any key to continue ");
  con_.read_key();
}

}  // namespace quillet::flow
