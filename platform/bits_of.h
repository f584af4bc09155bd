#pragma once
// The bits of a double as one 64-bit number, as std::bit_cast gives them (which the
// browser build's library lacks).

#include <cstdint>
#include <cstring>

inline uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
