// The resume lines of a multi-RIN run (resume_note.h).
#include "flow/internal/resume_note.h"

#include "paf/dos_path.h"
#include "run/finish_line.h"
#include "unicode/printable.h"

namespace quillet::flow {
namespace {

// A typed location as the shell is to be given it.
std::string host_word(std::string_view typed) {
  const std::string path = paf::without_trailing_slashes(paf::host_path(typed));
  return unicode::shell_path(path.empty() ? "." : path);
}

}  // namespace

std::string resume_note(const state::RunTally& tally, notes::Rin next_rin) {
  std::string line = "quillet: ";
  if (tally.last_extended) {
    line += "last RIN whose notes were extended: " + std::to_string(*tally.last_extended) + "; ";
  } else {
    line += "no notes were extended yet; ";
  }
  return line + "next RIN to do: " + std::to_string(next_rin) + ".";
}

std::string finish_command(std::string_view data_dir, std::string_view text_path,
                           notes::Target target, std::span<const notes::Rin> rins_left) {
  return run::finish_command("quillet add " + host_word(data_dir) + " " + host_word(text_path),
                             target, rins_left);
}

}  // namespace quillet::flow
