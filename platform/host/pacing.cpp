/*
 * Turns running time into timer ticks and back in integer arithmetic, and builds on that a tick
 * counter with changeable speed, a retrace bit and a sleep time. TickClock scales the running time
 * since the last change of speed, adds the time of day at start and corrects the resulting count
 * by an adjustment; at the fastest speed a stepped count replaces all of that. SetSpeed must
 * therefore move base, adjustment and stepped count together.
 */
#include "platform/host/pacing.h"

#include <algorithm>
#include <climits>

#include "platform/clock.h"

int64_t TicksAfter(int64_t ns) {
  // Split at whole seconds so the products stay far inside 64 bits.
  const int64_t seconds = ns / kNanosPerSecond;
  const int64_t rest_ns = ns % kNanosPerSecond;
  // One second gives 1193182 cycles, and 1193182 / 65536 leaves 18 whole ticks. The second product
  // stays below about 1.2e15.
  const int64_t cycles =
      seconds * kTimerCyclesPerSecond + rest_ns * kTimerCyclesPerSecond / kNanosPerSecond;
  return cycles / kTimerCyclesPerTick;
}

int64_t TickStartNs(int64_t ticks) {
  const int64_t cycles = ticks * kTimerCyclesPerTick;
  const int64_t seconds = cycles / kTimerCyclesPerSecond;
  const int64_t rest_cycles = cycles % kTimerCyclesPerSecond;
  // Rounded up: the first whole nanosecond at which the cycle count has been reached.
  return seconds * kNanosPerSecond +
         (rest_cycles * kNanosPerSecond + kTimerCyclesPerSecond - 1) / kTimerCyclesPerSecond;
}

TickClock::TickClock(int64_t ns_since_midnight_at_start)
    : start_ns_(std::clamp<int64_t>(ns_since_midnight_at_start, 0, kNanosPerDay)) {}

int64_t TickClock::ScaledNs(int64_t running_ns) const {
  const int64_t since = std::max<int64_t>(running_ns - base_running_ns_, 0);
  return base_scaled_ns_ + since * Multiplier();
}

int64_t TickClock::Count(int64_t running_ns) const {
  if (Fast()) return fast_ticks_;
  return TicksAfter(start_ns_ + ScaledNs(running_ns)) + adjust_ticks_;
}

uint32_t TickClock::Value(int64_t running_ns) const {
  return static_cast<uint32_t>(Count(running_ns) % kTicksPerDay);
}

std::optional<int64_t> TickClock::NextEdgeNs(int64_t running_ns) const {
  if (Fast()) return std::nullopt;
  // The adjustment is left out on purpose: it shifts the count but not the moments at which the
  // count changes.
  const int64_t next = TicksAfter(start_ns_ + ScaledNs(running_ns)) + 1;
  const int64_t scaled_edge = TickStartNs(next) - start_ns_;
  const int64_t m = Multiplier();
  const int64_t from = std::max(running_ns, base_running_ns_);
  // Rounded up, so the counter has moved on at the moment returned.
  return std::max(from, base_running_ns_ + (scaled_edge - base_scaled_ns_ + m - 1) / m);
}

void TickClock::SetSpeed(Speed speed, int64_t running_ns) {
  if (speed == speed_) return;
  // Taken first, because Count depends on the speed and bases replaced below.
  const int64_t count = Count(running_ns);
  // Leaving the fastest speed, the counter goes on from the real running time; the
  // adjustment below keeps it where the steps left it.
  base_scaled_ns_ = Fast() ? std::max<int64_t>(running_ns, 0) : ScaledNs(running_ns);
  base_running_ns_ = std::max<int64_t>(running_ns, 0);
  speed_ = speed;
  if (Fast()) {
    fast_ticks_ = count;
  } else {
    adjust_ticks_ = count - TicksAfter(start_ns_ + base_scaled_ns_);
  }
}

void TickClock::Step() {
  if (Fast()) ++fast_ticks_;
}

bool RetraceEmulator::Read(int64_t ns) {
  const int64_t period = ns / kRetracePeriodNs;
  const bool in_pulse = ns - period * kRetracePeriodNs < kRetracePulseNs;
  // A read at 2 ms sees no pulse; the next at 16 ms is 1.73 ms into period 1, past the pulse, yet
  // returns true. That sets last_bit_, so another read in the same period returns false.
  const bool missed = !last_bit_ && period > last_period_;
  const bool bit = in_pulse || missed;
  last_period_ = period;
  last_bit_ = bit;
  return bit;
}

int64_t RetraceEmulator::NextEdgeNs(int64_t ns) {
  const int64_t period_start = ns / kRetracePeriodNs * kRetracePeriodNs;
  if (ns - period_start < kRetracePulseNs) return period_start + kRetracePulseNs;
  return period_start + kRetracePeriodNs;
}

int WaitTimeoutMs(int64_t now_ns, std::initializer_list<std::optional<int64_t>> deadlines_ns) {
  std::optional<int64_t> earliest;
  for (const std::optional<int64_t>& d : deadlines_ns) {
    if (d && (!earliest || *d < *earliest)) earliest = d;
  }
  if (!earliest) return -1;
  const int64_t wait_ns = *earliest - now_ns;
  if (wait_ns <= 0) return 0;
  // A wait of 1 ns becomes 1 ms; rounding down would give 0 and wake before the deadline.
  const int64_t ms = (wait_ns + 999'999) / 1'000'000;
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}
