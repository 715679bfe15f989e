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
#include "notes/database.h"
#include "notes/rin.h"

namespace quillet::state {

inline constexpr int kRinListCapacity = 200;

// What the repeat menu chose for the next run: which of the database and
// the text file it keeps. The number is the key pressed for it, and what
// REPEAT.$$$ carries; none before any choice.
enum class RepeatChoice : int {
  none = 0,
  same_database_same_text = 1,
  same_database_new_text = 2,
  new_database_same_text = 3,
  new_database_new_text = 4,
};

// The choice takes a database anew (locked, surveyed and checked again).
inline bool new_database(RepeatChoice c) {
  return c == RepeatChoice::new_database_same_text || c == RepeatChoice::new_database_new_text;
}
// The choice takes a text file anew.
inline bool new_text(RepeatChoice c) {
  return c == RepeatChoice::same_database_new_text || c == RepeatChoice::new_database_new_text;
}

struct ProgramState {
  // The data folder as typed and its four files' paths (notes::Database::in),
  // set together when the folder is entered; `db.indiv` empty: the data
  // location must be asked.
  notes::Database db;
  std::string text_dir;
  std::string text_name;
  std::string text_path;  // empty: the text location must be asked
  notes::Target target = notes::Target::none;
  RepeatChoice repeat_choice = RepeatChoice::none;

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
