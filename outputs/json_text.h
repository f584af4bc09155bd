#pragma once
// Appending JSON and CSV numbers to a text buffer, in the forms that read back exactly.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/real_text.h"

// The longest texts WriteInt and WriteReal write.
inline constexpr size_t kIntTextMax = 20;  // "-9223372036854775808"
inline constexpr size_t kRealTextMax = kShortestRealMax;

// Whole numbers in decimal, written at `out`; returns the end.
inline char* WriteInt(char* out, int64_t value) {
  // Most of a trace's whole numbers are slots, kinds and colours: one or two digits.
  if (value >= 0 && value < 100) {
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
  }
  return std::to_chars(out, out + kIntTextMax, value).ptr;
}

// The shortest text that reads back as the same double. JSON has no infinities or NaN,
// so those (which a sound run never produces) are written as null.
inline char* WriteReal(char* out, double value) {
  if (!std::isfinite(value)) return std::copy_n("null", 4, out);
  return WriteShortestReal(out, value);
}

inline void AppendInt(std::string& out, int64_t value) {
  char text[kIntTextMax];
  out.append(text, WriteInt(text, value));
}

inline void AppendReal(std::string& out, double value) {
  char text[kRealTextMax];
  out.append(text, WriteReal(text, value));
}

inline void AppendBool(std::string& out, bool value) {
  out += value ? "true" : "false";
}
