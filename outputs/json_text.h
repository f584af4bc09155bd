#pragma once
// Appending JSON and CSV numbers to a text buffer, in the forms that read back exactly.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/real_text.h"

// Whole numbers in decimal.
inline void AppendInt(std::string& out, int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The shortest text that reads back as the same double. JSON has no infinities or NaN,
// so those (which a sound run never produces) are written as null.
inline void AppendReal(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  out += ShortestRealText(value);
}

inline void AppendBool(std::string& out, bool value) {
  out += value ? "true" : "false";
}
