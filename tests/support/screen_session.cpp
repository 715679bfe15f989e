#include "support/screen_session.h"

#include <filesystem>

#include "flow/step_loop.h"

namespace quillet::testing {

std::string_view to_string(Stop stop) {
  switch (stop) {
    case Stop::ended: return "ended";
    case Stop::waiting_for_key: return "waiting for a key";
  }
  return "?";
}

ScreenSession::ScreenSession()
    : posix(paf::make_posix_file_system(dir.str())),
      fs(*posix),
      session(con, fs) {}

void ScreenSession::enter(std::string_view line) {
  term.type(line);
  term.type("\r");
}

Stop ScreenSession::run(flow::Step first) {
  try {
    flow::run_steps(session, first);
    return Stop::ended;
  } catch (const console::ScriptExhausted&) {
    return Stop::waiting_for_key;
  }
}

std::string ScreenSession::text_at(int r, int c, int count) const {
  std::string s;
  for (int i = 0; i < count && c + i <= console::kCols; ++i) {
    s.push_back(static_cast<char>(con.grid().at(r, c + i).byte));
  }
  return s;
}

bool ScreenSession::all_colour(int r, int c, int count, std::uint8_t want) const {
  for (int i = 0; i < count && c + i <= console::kCols; ++i) {
    if (con.grid().at(r, c + i).colour != want) return false;
  }
  return true;
}

void ScreenSession::write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path p = dir.path() / name;
  std::filesystem::create_directories(p.parent_path());
  write_file(p.string(), bytes);
}

}  // namespace quillet::testing
