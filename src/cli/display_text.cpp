#include "cli/internal/display_text.h"

#include "backup/backup_folders.h"
#include "backup/record/run_record_reader.h"
#include "console/cp437.h"

namespace quillet::cli {

std::string display_text(std::string_view cp437) { return console::cp437_to_utf8(cp437); }

std::string display_name(std::string_view cp437) {
  std::string_view s = cp437;
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return display_text(s);
}

std::string failure_text(const os::FileError& e) {
  // A backups folder that is not to be trusted says so whole, with its
  // remedy.
  if (const auto* untrusted = dynamic_cast<const backup::UntrustedBackups*>(&e)) {
    return untrusted->message();
  }
  // So does a run record that lost some of its parts.
  if (const auto* damaged = dynamic_cast<const backup::DamagedRunRecord*>(&e)) {
    return damaged->message();
  }
  // An open refused without a system code refused what the name is.
  if (e.op() == os::FileOp::open && e.code() == 0 && !e.detail().empty()) {
    return e.path() + " is " + e.detail();
  }
  return std::string("could not ") + e.what();
}

}  // namespace quillet::cli
