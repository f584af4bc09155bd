/*
 * Checks the timing arithmetic behind the emulated PC: timer ticks, the time-of-day count, the
 * screen's retrace bit and how long the host may sleep. Times are nanoseconds handed in as
 * arguments, so the tests need no real waiting and give the same result on each run. TicksAfter
 * and TickStartNs convert in opposite directions, and the TickClock tests build their expected
 * values from them. TickClock and RetraceEmulator objects keep state between calls, so the order
 * of calls within a test matters.
 */
#include "platform/host/pacing.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(TicksAfter, CountsThePcTimersTicks) {
  struct Case {
    int64_t ns, ticks;
  };
  // Part ticks are cut off, not rounded: a minute holds 1092.4 ticks and counts 1092. The pair
  // around 54.9254 ms pins the first edge to within a microsecond.
  const Case cases[] = {
      {0, 0},
      {54'925'000, 0},  // a tick is 54.9254 ms
      {54'926'000, 1},
      {60 * kNanosPerSecond, 1092},  // 1092.4 ticks a minute
      {3600 * kNanosPerSecond, 65543},
      {kNanosPerDay, 1573042},            // the count restarts at 0x1800B0, 2.6 ticks before
      {365 * kNanosPerDay, 574'160'576},  // no overflow in a year
  };
  for (const Case& c : cases) EXPECT_EQ(TicksAfter(c.ns), c.ticks) << c.ns;
}

TEST(TickStartNs, IsTheFirstNanosecondOfTheTick) {
  for (int64_t ticks :
       {int64_t{1}, int64_t{2}, int64_t{1092}, int64_t{1573039}, int64_t{500'000'000}}) {
    const int64_t start = TickStartNs(ticks);
    EXPECT_EQ(TicksAfter(start), ticks) << ticks;
    // With the check before it, this fixes the start exactly: one nanosecond earlier must still
    // belong to the previous tick.
    EXPECT_EQ(TicksAfter(start - 1), ticks - 1) << ticks;
  }
}

TEST(TickClock, StartsAtTheTimeOfDayAndRestartsAtMidnight) {
  const TickClock noon(12 * 3600 * kNanosPerSecond);
  EXPECT_EQ(noon.Value(0), TicksAfter(12 * 3600 * kNanosPerSecond));

  // The last nanosecond of the day's final tick. Starting 10 ms before it is still inside that
  // tick, which lasts about 55 ms, so 20 ms later the count has wrapped to 0.
  const int64_t to_midnight_ns = TickStartNs(kTicksPerDay) - 1;
  const TickClock late(to_midnight_ns - 10 * kMs);
  EXPECT_EQ(late.Value(0), kTicksPerDay - 1);
  EXPECT_EQ(late.Value(20 * kMs), 0u);  // the last tick of the day ends the count
  EXPECT_EQ(late.Value(20 * kMs + 60 * kNanosPerSecond), 1092u);
}

TEST(TickClock, NextEdgeIsWhereTheValueChanges) {
  // An odd starting time keeps the edges from falling at round values of t.
  const TickClock clock(123'456'789);
  for (int64_t t : {int64_t{0}, 7 * kMs, 999 * kMs, 3600 * kNanosPerSecond + 1}) {
    const int64_t edge = *clock.NextEdgeNs(t);
    EXPECT_GT(edge, t);
    // Together with the next check, this shows the edge is neither late nor early: the value holds
    // up to the nanosecond before it and changes on it.
    EXPECT_EQ(clock.Value(edge - 1), clock.Value(t)) << t;
    EXPECT_NE(clock.Value(edge), clock.Value(t)) << t;
  }
}

TEST(TickClock, FastModeStepsOneTickAtATimeAndNeverRunsBack) {
  TickClock clock;
  const uint32_t before = clock.Value(10 * kNanosPerSecond);
  clock.SetFast(true, 10 * kNanosPerSecond);
  // Only Step() moves the count in fast mode, so there is no moment to wait for.
  EXPECT_FALSE(clock.NextEdgeNs(10 * kNanosPerSecond).has_value());
  EXPECT_EQ(clock.Value(11 * kNanosPerSecond), before);  // real time does not move it
  // Far more than the 36 or so ticks that two real seconds bring, so a clock that fell back to
  // real time on leaving fast mode would jump backwards.
  for (int i = 0; i < 5000; ++i) clock.Step();
  EXPECT_EQ(clock.Value(12 * kNanosPerSecond), before + 5000);
  clock.SetFast(false, 12 * kNanosPerSecond);
  EXPECT_EQ(clock.Value(12 * kNanosPerSecond), before + 5000);
  // Real time counts on from the stepped value: 236 less 218 adds 18 ticks for this second.
  EXPECT_EQ(clock.Value(13 * kNanosPerSecond),
            before + 5000 + TicksAfter(13 * kNanosPerSecond) - TicksAfter(12 * kNanosPerSecond));
}

TEST(TickClock, FastModeWrapsAtMidnightToo) {
  TickClock clock(TickStartNs(kTicksPerDay - 1));
  clock.SetFast(true, 0);
  EXPECT_EQ(clock.Value(0), kTicksPerDay - 1);
  clock.Step();
  EXPECT_EQ(clock.Value(0), 0u);
}

TEST(RetraceEmulator, ShowsTheRetraceDuringTheStartOfEachRefresh) {
  struct Case {
    int64_t ns;
    bool bit;
  };
  // Read in order; each read sees what a program polling at that moment would see.
  const Case reads[] = {
      {0, true},
      {kRetracePulseNs - 1, true},
      {kRetracePulseNs, false},
      {kRetracePeriodNs - 1, false},
      {kRetracePeriodNs, true},
      {kRetracePeriodNs + kRetracePulseNs, false},
  };
  // One emulator serves all the reads, because a read's answer depends on the reads before it.
  RetraceEmulator retrace;
  for (const Case& c : reads) EXPECT_EQ(retrace.Read(c.ns), c.bit) << c.ns;
}

TEST(RetraceEmulator, AWaitThatWakesLateStillSeesTheRetraceOnce) {
  RetraceEmulator retrace;
  EXPECT_FALSE(retrace.Read(5 * kMs));
  // Woken after the next retrace had already ended.
  EXPECT_TRUE(retrace.Read(kRetracePeriodNs + 3 * kMs));
  // The late read has used up the missed retrace, so a nanosecond later the bit shows the true
  // state again.
  EXPECT_FALSE(retrace.Read(kRetracePeriodNs + 3 * kMs + 1));
}

TEST(RetraceEmulator, ARetraceSeenInProgressIsNotReportedAgain) {
  RetraceEmulator retrace;
  EXPECT_TRUE(retrace.Read(kRetracePeriodNs + 1));
  EXPECT_FALSE(retrace.Read(kRetracePeriodNs + kRetracePulseNs));
  EXPECT_FALSE(retrace.Read(kRetracePeriodNs + kRetracePulseNs + 1));
  // Nor is one that passed while nobody was waiting for it.
  EXPECT_TRUE(retrace.Read(3 * kRetracePeriodNs));
  // Two periods and more lie between these reads, while the late wait above spans less than one.
  // After so long a gap, only a retrace in progress would count.
  EXPECT_FALSE(retrace.Read(5 * kRetracePeriodNs + kRetracePulseNs));
}

TEST(RetraceEmulator, NextEdgeIsTheEndOrTheStartOfTheRetrace) {
  EXPECT_EQ(RetraceEmulator::NextEdgeNs(0), kRetracePulseNs);
  // The end of the pulse is already outside it, so the next edge is the start of the following
  // retrace.
  EXPECT_EQ(RetraceEmulator::NextEdgeNs(kRetracePulseNs), kRetracePeriodNs);
  EXPECT_EQ(RetraceEmulator::NextEdgeNs(kRetracePeriodNs - 1), kRetracePeriodNs);
  EXPECT_EQ(RetraceEmulator::NextEdgeNs(3 * kRetracePeriodNs + 10),
            3 * kRetracePeriodNs + kRetracePulseNs);
}

TEST(WaitTimeoutMs, SleepsUntilTheEarliestDeadlineRoundedUp) {
  struct Case {
    const char* name;
    int64_t now;
    std::optional<int64_t> a, b, c;
    int ms;
  };
  // Results are whole milliseconds: 5 ms and 1 ns gives 6, since 5 would wake before the deadline.
  // A deadline now or in the past gives 0, none at all gives -1, and one beyond the range of int
  // stops at its maximum.
  const Case cases[] = {
      {"nothing to wait for: until an event", 0, {}, {}, {}, -1},
      {"one deadline", 0, 10 * kMs, {}, {}, 10},
      {"earliest wins", 0, 30 * kMs, 5 * kMs, 16 * kMs, 5},
      {"rounded up, never early", 0, 5 * kMs + 1, {}, {}, 6},
      {"a nanosecond away", 100, 101, {}, {}, 1},
      {"due now", 7 * kMs, 7 * kMs, {}, {}, 0},
      {"already passed", 9 * kMs, 2 * kMs, 50 * kMs, {}, 0},
      {"from a later now", 1'000 * kMs, 1'054 * kMs + 925'000, {}, {}, 55},
      {"far away is capped", 0, int64_t{1} << 62, {}, {}, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitTimeoutMs(c.now, {c.a, c.b, c.c}), c.ms) << c.name;
}

}  // namespace
