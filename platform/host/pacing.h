#pragma once
// Time arithmetic of a host (window or web page): the PC's timer tick and display retrace
// emulated over a steady clock, and how long the host may sleep when the program polls in
// vain.
// Pure: every time is given in nanoseconds by the caller.

#include <cstdint>
#include <initializer_list>
#include <optional>

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kNanosPerDay = 86'400 * kNanosPerSecond;
// The timer chip counts 1193182 cycles a second and ticks every 65536 of them.
inline constexpr int64_t kTimerCyclesPerSecond = 1'193'182;
inline constexpr int64_t kTimerCyclesPerTick = 65'536;

// Whole ticks elapsed after `ns` nanoseconds (ns >= 0); exact for any run a person sees.
int64_t TicksAfter(int64_t ns);
// The first moment, in nanoseconds, at which TicksAfter reaches `ticks` (ticks >= 0).
int64_t TickStartNs(int64_t ticks);

// How fast the tick counter runs: as the PC's, four times as fast, or as fast as the
// program can go (the counter then moves on only when stepped).
enum class Speed : uint8_t { kNormal, kFour, kFastest };

// The tick counter since midnight. It counts running time (pauses excluded) from the
// local time of day at start and restarts from 0 every 0x1800B0 ticks. At the fastest
// speed it stands still until stepped, so a run goes as fast as it can and takes the same
// course. Every change of speed keeps the counter continuous: it never jumps back.
class TickClock {
 public:
  explicit TickClock(int64_t ns_since_midnight_at_start = 0);

  uint32_t Value(int64_t running_ns) const;
  // The running time at which Value next changes by itself; none at the fastest speed.
  std::optional<int64_t> NextEdgeNs(int64_t running_ns) const;

  Speed CurrentSpeed() const { return speed_; }
  bool Fast() const { return speed_ == Speed::kFastest; }
  void SetSpeed(Speed speed, int64_t running_ns);
  void SetFast(bool fast, int64_t running_ns) {
    SetSpeed(fast ? Speed::kFastest : Speed::kNormal, running_ns);
  }
  // One tick on (fastest speed only).
  void Step();

 private:
  int64_t Multiplier() const { return speed_ == Speed::kFour ? 4 : 1; }
  // Running time as the counter sees it: faster than real time at speed x4.
  int64_t ScaledNs(int64_t running_ns) const;
  int64_t Count(int64_t running_ns) const;
  int64_t start_ns_;
  int64_t base_running_ns_ = 0;  // where the current speed began ...
  int64_t base_scaled_ns_ = 0;   // ... and the scaled time it began at
  int64_t adjust_ticks_ = 0;
  int64_t fast_ticks_ = 0;
  Speed speed_ = Speed::kNormal;
};

// The 350-line mode refreshes 70.086 times a second (449 lines of 800 dots at 25.175 MHz);
// the retrace bit is set during the first millisecond of each refresh.
inline constexpr int64_t kRetracePeriodNs = 14'268'123;
inline constexpr int64_t kRetracePulseNs = 1'000'000;

class RetraceEmulator {
 public:
  // The bit as read at `ns`. A retrace that began after a read that saw none is reported
  // once even when this read comes after it ended, so a late wake-up never costs a frame.
  bool Read(int64_t ns);
  // The next moment after `ns` at which the bit changes.
  static int64_t NextEdgeNs(int64_t ns);

 private:
  int64_t last_period_ = -1;
  bool last_bit_ = true;
};

// Milliseconds to block from `now_ns` until the earliest of the given deadlines, rounded up
// so a wake-up is never early; 0 when one has passed; -1 (until an event) when none is given.
int WaitTimeoutMs(int64_t now_ns, std::initializer_list<std::optional<int64_t>> deadlines_ns);
