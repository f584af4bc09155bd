#pragma once
// Clock ticks since a session began, counted from a backend's tick counter across its
// midnight restart: the stamps a recorder writes and a paced player waits for.

#include <cstdint>

#include "platform/clock.h"

class ElapsedTicks {
 public:
  // `now`: the counter as it reads now. The first reading is the start.
  int64_t At(uint32_t now) {
    if (!started_) {
      started_ = true;
      last_ = now;
    }
    elapsed_ += (now + kTicksPerDay - last_) % kTicksPerDay;
    last_ = now;
    return elapsed_;
  }
  // The count as of the last reading.
  int64_t Last() const { return elapsed_; }

 private:
  bool started_ = false;
  uint32_t last_ = 0;
  int64_t elapsed_ = 0;
};
