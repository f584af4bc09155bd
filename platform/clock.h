#pragma once
// The system clock's tick counter.

#include <cstdint>

// 1193182 / 65536 ticks a second; the counter restarts from 0 at midnight.
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// Timer ticks since midnight, as one consistent 32-bit value.
uint32_t ClockTicks();

// True once `now` has moved on from `start`: later, or back at the midnight restart.
inline bool TickHasMovedOn(uint32_t start, uint32_t now) {
  return static_cast<int32_t>(now - start) > 0 || now < start;
}
