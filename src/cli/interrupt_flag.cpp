#include "cli/interrupt_flag.h"

namespace quillet::cli {
namespace {

// SIGPIPE as SIGTERM: a reader that went away (quillet add ... | head -1)
// stops the run cleanly; what is still printed is lost.
constexpr int kSignals[5] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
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
  for (int i = 0; i < 5; ++i) sigaction(kSignals[i], &sa, &saved_[i]);
}

InterruptFlag::~InterruptFlag() {
  for (int i = 0; i < 5; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

int InterruptFlag::signal() const { return g_signal; }

}  // namespace quillet::cli
