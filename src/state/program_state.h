// ProgramState: every value that lives longer than one screen, carried from
// screen to screen and, through REPEAT.$$$, from run to run. Texts start
// empty and numbers at 0. Paths are held as the user typed them (DOS
// style); they become host paths only when a file is opened. RINs are
// whole numbers from the moment they are typed (see select/typed_rin.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "notes/rin.h"

namespace quillet::state {

inline constexpr int kRinListCapacity = 200;

struct ProgramState {
  std::string data_dir;
  std::string indiv_path;  // empty: the data location must be asked
  std::string name_path;
  std::string marr_path;
  std::string notes_path;
  std::string text_dir;
  std::string text_name;
  std::string text_path;  // empty: the text location must be asked
  notes::Target target = notes::Target::none;
  int repeat_choice = 0;

  notes::Rin current_rin = 0;
  notes::Rin last_rin = 0;  // the last RIN the run may reach, as the engine counted
  notes::Rin group_stop_rin = 0;
  std::uint32_t group_next = 0;                         // list position of the next RIN, from 1
  std::array<notes::Rin, kRinListCapacity> rin_list{};  // positions 1-200 at [0..199]
  std::uint32_t text_line_count = 0;

  console::Key last_key;

  std::array<std::string, 13> month_names;
  std::array<std::string, 4> date_qualifiers;

  console::EntryField data_dir_field;
  console::EntryField text_dir_field;
  console::EntryField text_name_field;
};

}  // namespace quillet::state
