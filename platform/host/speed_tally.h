#pragma once
// How many frames a host showed at each speed and how long it ran there, for a person who
// measures the window (its frame rate as fast as possible, say) without recording it.
// Counting never changes a run: nothing here is read by the program.

#include <array>
#include <cstdint>
#include <string>

#include "platform/host/pacing.h"

class SpeedTally {
 public:
  struct Row {
    int64_t frames = 0;  // frames shown
    int64_t drawn = 0;   // of which drawn
    int64_t running_ns = 0;
  };

  // The speed in force from `running_ns` on (running time, pauses excluded).
  void SpeedFrom(Speed speed, int64_t running_ns);
  void FrameShown(bool drawn);
  // The rows with the current speed's time counted up to `running_ns`.
  std::array<Row, 3> RowsAt(int64_t running_ns) const;

 private:
  std::array<Row, 3> rows_{};
  Speed speed_ = Speed::kNormal;
  int64_t since_ns_ = 0;
};

// One line a speed ("x1", "x4", "fastest") under the heading "speed frames drawn seconds",
// the seconds with three decimals.
std::string SpeedTallyText(const std::array<SpeedTally::Row, 3>& rows);
