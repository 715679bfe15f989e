#include "cli/interrupt_flag.h"

#include "notes/held_signals.h"

namespace quillet::cli {
namespace {

using notes::kStopSignals;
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
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &sa, &saved_[i]);
}

InterruptFlag::~InterruptFlag() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &saved_[i], nullptr);
  }
}

int InterruptFlag::signal() const { return g_signal; }

}  // namespace quillet::cli
