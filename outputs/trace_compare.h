#pragma once
// Where two traces part: the first line, frame, creature slot and field that differ, and,
// asked for, how far they part: in how many frames, and by how much at most in each field.

#include <cstdint>
#include <string>
#include <vector>

// What CompareTraceTexts found.
struct TraceDifference {
  bool identical = true;
  std::string where;  // "frame 120, slot 7, field vx: -0.25 against 1.5", or why unreadable
  bool bad_input = false;
  // Frames that only one trace holds (one was thinned with --trace-every): left out.
  int64_t only_in_a = 0, only_in_b = 0;
  int64_t compared_frames = 0;  // frame lines that both traces hold
  // Runs that reached the same state, ended for different reasons ("session against
  // frames"); not a difference.
  std::string end_reasons;
  // With `whole`: every difference, not only the first.
  int64_t differing_frames = 0;
  int64_t first_frame = -1;  // the first frame line that differs; -1 for none
  struct Largest {
    std::string field;  // "vx", "genes[2]", "settings.MutationFactor"
    std::string shown;  // "12.5 (frame 300, slot 4: 1 against 13.5)"
    double size = -1;   // the largest absolute difference of a number; -1 for text
  };
  std::vector<Largest> largest;  // per field, in the order first seen
};

// Compares two whole traces given as text; `whole` goes on past the first difference.
TraceDifference CompareTraceTexts(const std::string& a, const std::string& b, bool whole = false);

// `--compare A B` (each plain or zstd-compressed): prints one line, with `summary` also how
// the runs diverge, and returns 0 when identical, 1 when not, 2 when a file cannot be read
// or is not a trace.
int CompareTraces(const std::string& path_a, const std::string& path_b, bool summary = false);
