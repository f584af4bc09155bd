#include "platform/random.h"

namespace {
constexpr uint32_t kMultiplier = 134775813u;
constexpr uint32_t kIncrement = 1u;

uint32_t state = 0;
uint64_t draws = 0;

uint32_t Advance() {
  state = state * kMultiplier + kIncrement;  // unsigned: wraps mod 2^32 by definition
  ++draws;
  return state;
}
}  // namespace

double RandomReal() {
  return static_cast<double>(Advance()) / 4294967296.0;
}

int32_t RandomInt(int32_t n) {
  const uint64_t s = Advance();
  return static_cast<int32_t>((s * static_cast<uint64_t>(static_cast<uint32_t>(n))) >> 32);
}

uint32_t RandomState() {
  return state;
}
void SetRandomState(uint32_t new_state) {
  state = new_state;
  draws = 0;
}

uint64_t RandomDraws() {
  return draws;
}

uint32_t RandomStateAfter(uint32_t from, uint64_t count) {
  // One step is x -> a x + c; two of them x -> a^2 x + (a c + c). Squaring the step for
  // each bit of the count, and applying it where the bit is set, makes n steps in log n.
  uint32_t multiplier = 1, increment = 0;  // the steps applied so far
  uint32_t step_a = kMultiplier, step_c = kIncrement;
  for (; count > 0; count >>= 1) {
    if ((count & 1u) != 0) {
      multiplier *= step_a;
      increment = increment * step_a + step_c;
    }
    step_c = (step_a + 1u) * step_c;
    step_a *= step_a;
  }
  return multiplier * from + increment;
}
