// Ctrl-C and the other signals that end a program from the terminal
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and SIGPIPE when the reader of the
// output goes away), caught for as long as the object
// lives: a signal only raises a flag, which a long command reads between
// two individuals, so that it stops where it can say exactly where to
// start again and completes its backup's manifest first. The handlers that
// were in place come back when the object goes.
#pragma once

#include <signal.h>

namespace quillet::cli {

class InterruptFlag {
 public:
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  // The signal that came, or 0.
  int signal() const;

 private:
  struct sigaction saved_[5];
};

}  // namespace quillet::cli
