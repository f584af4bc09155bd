#pragma once
// Integer conversions at the edges of the 32-bit range. Scores wrap around as the
// machine's registers did; every other value that could leave the range is clamped to it,
// so no input the setup screen allows can stop the program.

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

inline int32_t SaturateToInt32(int64_t value) {
  if (value > kInt32Max) return kInt32Max;
  if (value < kInt32Min) return kInt32Min;
  return static_cast<int32_t>(value);
}

// Truncation toward zero; beyond the range the nearest end, NaN 0.
inline int32_t TruncToInt32(double value) {
  // One test for the usual case; the frame step converts thousands of distances.
#if defined(__SSE2__)
  // The processor's conversion gives the lowest value for everything it cannot convert,
  // so any other result is the exact truncation.
  const int32_t converted = _mm_cvttsd_si32(_mm_set_sd(value));
  if (converted != kInt32Min) return converted;
#else
  if (std::fabs(value) < 2147483648.0) return static_cast<int32_t>(value);
#endif
  if (std::isnan(value)) return 0;
  return value > 0 ? kInt32Max : kInt32Min;
}

// A screen coordinate: truncated toward zero, clamped to what the display takes.
inline int16_t TruncToInt16(double value) {
  const int32_t wide = TruncToInt32(value);
  if (wide > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (wide < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(wide);
}

// Two's-complement score arithmetic: wraps around instead of overflowing.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
