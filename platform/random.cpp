#include "platform/random.h"

namespace {
uint32_t state = 0;

uint32_t Advance() {
  state = state * 134775813u + 1u;  // unsigned: wraps mod 2^32 by definition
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
}
