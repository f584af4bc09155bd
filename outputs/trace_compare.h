#pragma once
// Where two traces part: the first line, frame, creature slot and field that differ.

#include <string>

// What CompareTraceLines found.
struct TraceDifference {
  bool identical = true;
  std::string where;  // "frame 120, slot 7, field vx: -0.25 against 1.5", or why unreadable
  bool bad_input = false;
};

// Compares two whole traces given as text.
TraceDifference CompareTraceTexts(const std::string& a, const std::string& b);

// `--compare A B`: prints one line and returns 0 when identical, 1 when not, 2 when a file
// cannot be read or is not a trace.
int CompareTraces(const std::string& path_a, const std::string& path_b);
