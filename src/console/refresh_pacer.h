// When the terminal backend draws: at most about 30 times a second while
// the program works without waiting (an all-individuals run refreshes the
// progress line many times per individual, far faster than anyone can
// read), but the first refresh after a key the program waited for is drawn
// at once, so the screen that a key leads to appears without delay. The
// backend draws whatever is still undrawn before it waits for a key,
// before the tone and when it closes, so a screen that is waited on is
// always shown exactly; keys typed ahead are taken without a wait.
//
// Pure and clock-free (the caller passes the time), so it is tested alone.
#pragma once

#include <chrono>

namespace quillet::console {

class RefreshPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(33);

  // Whether a refresh asked for at `now` is drawn now or left for later.
  bool due(Clock::time_point now) const { return !drawn_since_key_ || now - last_ >= kInterval; }
  // A draw happened at `now`.
  void drawn(Clock::time_point now) {
    last_ = now;
    drawn_since_key_ = true;
  }
  // A key the program waited for was read: the next refresh is drawn at
  // once.
  void key_read() { drawn_since_key_ = false; }

 private:
  Clock::time_point last_{};
  bool drawn_since_key_ = false;
};

}  // namespace quillet::console
