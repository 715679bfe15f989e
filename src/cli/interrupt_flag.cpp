#include "cli/internal/interrupt_flag.h"

#include <array>

#include "notes/held_signals.h"

namespace quillet::cli {
namespace {

// The signals that stop a program from the terminal, and SIGPIPE as
// SIGTERM: a reader that went away (quillet add ... | head -1) stops the
// run cleanly; what is still printed is lost.
constexpr std::array<int, 5> kCaught = {notes::kStopSignals[0], notes::kStopSignals[1],
                                        notes::kStopSignals[2], notes::kStopSignals[3], SIGPIPE};
static_assert(notes::kStopSignals.size() == 4);
volatile sig_atomic_t g_signal = 0;

extern "C" void note_signal(int sig) {
  if (g_signal == 0) g_signal = sig;
}

}  // namespace

InterruptFlag::InterruptFlag() {
  g_signal = 0;
  struct sigaction sa {};
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a read or write under way completes
  for (std::size_t i = 0; i < kCaught.size(); ++i) sigaction(kCaught[i], &sa, &saved_[i]);
}

InterruptFlag::~InterruptFlag() {
  for (std::size_t i = 0; i < kCaught.size(); ++i) sigaction(kCaught[i], &saved_[i], nullptr);
}

int InterruptFlag::signal() const { return g_signal; }

}  // namespace quillet::cli
