// Holds back the signals that end the program from the terminal (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) for as long as it lives; one that arrives
// meanwhile is delivered when it goes. For the few steps that must not be
// cut in two by a user's interrupt: an individual's commit, and the
// REPEAT.$$$ round trip, which must never leave the file behind.
//
// Holds nest (the commit holds inside the append step's hold): only the
// first hold of a thread changes its signal mask and only the last to end
// restores it, so a hold inside another costs no system call.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <array>

namespace quillet::notes {

// The signals that end the program from the terminal, which a run holds
// back and which stop `quillet add` between two individuals.
inline constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class HeldSignals {
 public:
  HeldSignals() {
    if (depth_++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kStopSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() {
    if (--depth_ == 0) pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  // Kept per thread, not per hold, so that whichever hold ends last
  // restores the mask as it was before the first.
  static inline thread_local int depth_ = 0;
  static inline thread_local sigset_t saved_;
};

}  // namespace quillet::notes
