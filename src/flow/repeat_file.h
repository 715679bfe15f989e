// REPEAT.$$$: the short-lived text file through which carry_over moves the
// values that survive from one run to the next, and from one individual to
// the next in a run over several RINs.
//
// Lines end in CR LF; items are separated by commas without blanks. A text
// is written between double quotes, a double quote inside it doubled; a
// number in plain decimal without a leading blank, whole numbers without a
// decimal point, fractions in the shortest form that reads back exactly.
//
//   line      items
//   1         indiv_path, notes_path, text_path, name_path, marr_path,
//             data_dir (texts), current_rin, last_rin, group_stop_rin,
//             group_next (numbers)
//   2..M+1    rin_list positions 1 to M, one number a line
//   M+2       target_kind (text), text_line_count (number), text_name
//             (text), repeat_choice (number)
//
// M is 200 when group_stop_rin > 0 (a group list is held: every position
// is carried, repeated RINs and trailing zeros included) and 0 otherwise;
// the reader learns it from line 1.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "os/file_error.h"
#include "state/program_state.h"

namespace quillet::flow {

using state::kRinListCapacity;
using state::ProgramState;

inline constexpr const char* kRepeatFileName = "REPEAT.$$$";

// A failure of REPEAT.$$$, so that its message can name the folder it
// lives in (the current one, which the user may not be able to write)
// and say "create" for the open that makes it.
class RepeatFileError : public os::FileError {
 public:
  explicit RepeatFileError(const os::FileError& e, bool creating = false)
      : os::FileError(e), creating_(creating) {}
  bool creating() const { return creating_; }

 private:
  bool creating_;
};

// The ProgramState values that REPEAT.$$$ carries.
struct CarriedValues {
  std::string indiv_path;
  std::string notes_path;
  std::string text_path;
  std::string name_path;
  std::string marr_path;
  std::string data_dir;
  double current_rin = 0;
  double last_rin = 0;
  double group_stop_rin = 0;
  double group_next = 0;
  std::array<double, kRinListCapacity> rin_list{};
  std::string target_kind;
  double text_line_count = 0;
  std::string text_name;
  int repeat_choice = 0;

  bool operator==(const CarriedValues&) const = default;
};

// The carried values of `st`: RINs, positions and counts as numbers, the
// target as "S", "G" or "A" (empty for none).
CarriedValues carried_values(const ProgramState& st);
// Puts the carried values into `st`, leaving its other fields alone; false,
// with `st` unchanged, when a RIN, position or count is no whole number
// from 0 to 4294967295 or the target is none of those texts.
bool restore_carried(const CarriedValues& values, ProgramState& st);

std::string encode_repeat_file(const CarriedValues& values);
// Empty when the bytes are not a whole REPEAT.$$$ in the layout above.
std::optional<CarriedValues> decode_repeat_file(std::string_view bytes);

}  // namespace quillet::flow
