// carry_over: the values that survive into the next run, or to the next
// individual of a run over several RINs, go out to REPEAT.$$$, everything
// is reset, and they come back in. The file exists only inside this step.
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "flow/flow_steps.h"
#include "flow/repeat_file.h"
#include "notes/held_signals.h"
#include "os/file_error.h"

namespace quillet::flow {
namespace {

// Made anew: whatever stands under the name, a symbolic link included,
// is removed rather than written through; the removal is tried only when
// the name is taken, which after a clean carry_over it never is.
std::unique_ptr<os::File> create_repeat_file(os::FileSystem& fs) {
  try {
    return fs.open(kRepeatFileName, os::OpenMode::create_new);
  } catch (const os::FileError& e) {
    if (e.code() != EEXIST) throw RepeatFileError(e, true);
  }
  fs.remove(kRepeatFileName);
  try {
    return fs.open(kRepeatFileName, os::OpenMode::create_new);
  } catch (const os::FileError& e) {
    throw RepeatFileError(e, true);
  }
}

void write_repeat_file(os::FileSystem& fs, const std::string& bytes) {
  auto file = create_repeat_file(fs);
  file->write_at(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  file->close();
}

std::string read_repeat_file(os::FileSystem& fs) {
  auto file = fs.open(kRepeatFileName, os::OpenMode::read_only);
  std::vector<std::uint8_t> bytes(file->length());
  const std::size_t n = file->read_at(0, bytes);
  file->close();
  fs.remove(kRepeatFileName);
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Removes whatever of REPEAT.$$$ a failure left.
void remove_quietly(os::FileSystem& fs) {
  try {
    fs.remove(kRepeatFileName);
  } catch (const os::FileError&) {
    // The first failure is the one to report; the trap names it.
  }
}

// Runs `f` with REPEAT.$$$: a failure removes what was made of the file
// and goes to the trap as the file's.
template <typename F>
auto with_repeat_file(os::FileSystem& fs, F f) {
  try {
    return f();
  } catch (const RepeatFileError&) {
    remove_quietly(fs);
    throw;
  } catch (const os::FileError& e) {
    remove_quietly(fs);
    throw RepeatFileError(e);
  }
}

// The round trip through REPEAT.$$$. The file must never outlive this
// step: no terminal signal ends the program meanwhile, and a failure
// removes whatever of it was made before the failure goes to the trap.
std::optional<CarriedValues> round_trip(Session& s) {
  notes::HeldSignals held;
  with_repeat_file(s.fs,
                   [&] { write_repeat_file(s.fs, encode_repeat_file(carried_values(s.st))); });
  try {
    reset_state(s);
  } catch (const os::FileError&) {
    remove_quietly(s.fs);
    throw;
  }
  return with_repeat_file(s.fs, [&] { return decode_repeat_file(read_repeat_file(s.fs)); });
}

}  // namespace

Step carry_over(Session& s) {
  const auto carried = round_trip(s);
  if (!carried || !restore_carried(*carried, s.st)) {
    throw RepeatFileError(
        os::FileError(os::FileOp::convert, kRepeatFileName, 0, "not as it was written"));
  }

  auto& st = s.st;
  if (notes::multi_rin(st.target)) return Step::append_notes;

  st.current_rin = 0;
  st.last_rin = 0;
  st.text_line_count = 0;
  st.target = notes::Target::none;
  // A text kept for the next run keeps its name, so that the screens that
  // name the text (the confirmations, STANDBY) never show an empty name.
  if (st.text_path.empty()) st.text_name.clear();
  s.con.clear_screen();
  return Step::location_screen;
}

}  // namespace quillet::flow
