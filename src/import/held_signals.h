// Holds back the signals that end the program from the terminal (Ctrl-C,
// SIGTERM, SIGHUP) for as long as it lives; they arrive when it ends.
// Scopes nest: an inner one gives back the mask the outer one set.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace quillet::import {

class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace quillet::import
