#pragma once
// The squared distance of two creatures in whole pixels, which the frame step measures
// thousands of times a frame: Creature::DistanceSq's definition, inline where it is used.

#include <cstdint>

#include "sim/creature.h"
#include "sim/saturate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The differences are truncated, not each coordinate, then squared and added; a sum
// beyond 32 bits is held at the top of the range.
inline int32_t SquaredDistance(const Creature& a, const Creature& b) {
#if defined(__SSE2__)
  // Both differences at once. The conversion gives the lowest value for what it cannot
  // convert (and for that value itself), which the exact path below then takes. Whole
  // numbers below 2^31 in size square and add exactly in doubles while the sum stays below
  // 2^32, and a larger true sum can only round to 2^31 or more: so the saturated result
  // is the exact one.
  const __m128d difference = _mm_sub_pd(_mm_set_pd(a.Y, a.X), _mm_set_pd(b.Y, b.X));
  const __m128i truncated = _mm_cvttpd_epi32(difference);
  const __m128i unconverted = _mm_cmpeq_epi32(truncated, _mm_set1_epi32(kInt32Min));
  if ((_mm_movemask_epi8(unconverted) & 0xFF) == 0) {
    const __m128d whole = _mm_cvtepi32_pd(truncated);
    const __m128d squares = _mm_mul_pd(whole, whole);
    const double sum = _mm_cvtsd_f64(_mm_add_sd(squares, _mm_unpackhi_pd(squares, squares)));
    return sum >= 2147483647.0 ? kInt32Max : static_cast<int32_t>(sum);
  }
#endif
  // Within the field the result is far inside 32 bits; wide arithmetic only keeps a
  // stray position from overflowing.
  const int64_t dx = TruncToInt32(a.X - b.X);
  const int64_t dy = TruncToInt32(a.Y - b.Y);
  const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
  return sum > static_cast<uint64_t>(kInt32Max) ? kInt32Max : static_cast<int32_t>(sum);
}
