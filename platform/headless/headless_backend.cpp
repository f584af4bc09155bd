/*
 * Answers platform calls from counters and flags alone: waiting for a key throws, and a retrace
 * read breaks a run of clock polls.
 */
#include "platform/headless/headless_backend.h"

#include <cstdio>

void HeadlessBackend::WaitForKey() {
  std::fprintf(stderr, "headless: the program waits for a key that will never come\n");
  throw ProgramExit{3};
}

uint32_t HeadlessBackend::ClockTicks() {
  if (last_call_was_clock_) ticks_ = (ticks_ + 1) % kTicksPerDay;
  last_call_was_clock_ = true;
  return ticks_;
}

bool HeadlessBackend::RetraceBit() {
  last_call_was_clock_ = false;
  retrace_ = !retrace_;
  return retrace_;
}
