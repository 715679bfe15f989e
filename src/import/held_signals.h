// Holds back the signals that end the program from the terminal (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) for as long as it lives; one that arrives
// meanwhile is delivered when it goes. For the few steps that must not be
// cut in two by a user's interrupt: an individual's commit, and the
// REPEAT.$$$ round trip, which must never leave the file behind.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace quillet::import {

class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace quillet::import
