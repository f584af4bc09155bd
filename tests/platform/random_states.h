#pragma once
// States of the random source worked out independently of it, for tests that need the
// next draw to be a chosen value or to count the draws between two states.

#include <cstdint>

// The source's recurrence: state -> state * kLcgFactor + 1 (mod 2^32).
inline constexpr uint32_t kLcgFactor = 134775813u;

inline uint32_t NextState(uint32_t state) {
  return state * kLcgFactor + 1u;
}

// The state whose next draw lands on `next`: undoes one step with the factor's inverse.
inline uint32_t StateBefore(uint32_t next) {
  uint32_t inverse = kLcgFactor;  // Newton's iteration doubles the correct low bits
  for (int i = 0; i < 5; ++i) inverse *= 2u - kLcgFactor * inverse;
  return (next - 1u) * inverse;
}
