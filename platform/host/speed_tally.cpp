/*
 * Adds up frames and running time in one row for each speed. A span of time is booked only when
 * SpeedFrom ends it, so RowsAt adds the open span to a copy and leaves the tally unchanged.
 */
#include "platform/host/speed_tally.h"

#include <cinttypes>
#include <cstdio>

namespace {
size_t Index(Speed speed) {
  return static_cast<size_t>(speed);
}
}  // namespace

void SpeedTally::SpeedFrom(Speed speed, int64_t running_ns) {
  // Booked to the old speed, so this must come before speed_ changes.
  rows_[Index(speed_)].running_ns += running_ns - since_ns_;
  speed_ = speed;
  since_ns_ = running_ns;
}

void SpeedTally::FrameShown(bool drawn) {
  Row& row = rows_[Index(speed_)];
  ++row.frames;
  if (drawn) ++row.drawn;
}

std::array<SpeedTally::Row, 3> SpeedTally::RowsAt(int64_t running_ns) const {
  std::array<Row, 3> rows = rows_;
  rows[Index(speed_)].running_ns += running_ns - since_ns_;
  return rows;
}

std::string SpeedTallyText(const std::array<SpeedTally::Row, 3>& rows) {
  // In the order of Speed's values, which index the rows.
  static constexpr const char* kNames[] = {"x1", "x4", "fastest"};
  std::string text = "speed frames drawn seconds\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const SpeedTally::Row& row = rows[i];
    char line[128];
    // 1234567890 ns prints as 1.234: the rest is cut off, not rounded.
    std::snprintf(line, sizeof line, "%s %" PRId64 " %" PRId64 " %" PRId64 ".%03" PRId64 "\n",
                  kNames[i], row.frames, row.drawn, row.running_ns / kNanosPerSecond,
                  row.running_ns % kNanosPerSecond / 1'000'000);
    text += line;
  }
  return text;
}
