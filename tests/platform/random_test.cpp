#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/platform/random_states.h"

namespace {

// The state k draws after `state`, by composing the step x -> a x + 1 with itself
// (square and multiply on the affine map), independent of the generator's own loop.
uint32_t JumpAhead(uint32_t state, uint64_t k) {
  uint32_t mul = 1, add = 0;                     // accumulated map: x -> mul x + add
  uint32_t step_mul = kLcgFactor, step_add = 1;  // the map for the current power of two
  for (; k != 0; k >>= 1) {
    if (k & 1) {
      mul = mul * step_mul;
      add = add * step_mul + step_add;
    }
    step_add = step_add * step_mul + step_add;
    step_mul = step_mul * step_mul;
  }
  return mul * state + add;
}

TEST(RandomSource, FirstStatesOfARun) {
  SetRandomState(0);
  RandomReal();
  ASSERT_EQ(RandomState(), 1u);
  RandomReal();
  ASSERT_EQ(RandomState(), 134775814u);
  RandomReal();
  ASSERT_EQ(RandomState(), 3698175007u);
}

TEST(RandomSource, FirstRealsOfARun) {
  SetRandomState(0);
  const double first = RandomReal();
  ASSERT_EQ(first, 1.0 / 4294967296.0);
  ASSERT_NEAR(first, 0.0000000002, 0.00000000005);
  ASSERT_NEAR(RandomReal(), 0.03138, 0.000005);
  ASSERT_NEAR(RandomReal(), 0.86105, 0.000005);
}

TEST(RandomSource, IntOfOneIsAlwaysZero) {
  for (uint32_t next : {1u, 0x80000000u, 0xFFFFFFFFu}) {
    SetRandomState(StateBefore(next));
    ASSERT_EQ(RandomInt(1), 0);
    ASSERT_EQ(RandomState(), next);
  }
}

TEST(RandomSource, IntScalesTheStateIntoItsRange) {
  struct Case {
    uint32_t next;
    int32_t n;
    int32_t expected;
  };
  const Case cases[] = {
      {1u, 65535, 0},      {0xFFFFFFFFu, 65535, 65534},  // the largest state reaches n - 1, never n
      {0xFFFFFFFFu, 2, 1}, {0x80000000u, 65535, 32767}, {0x7FFFFFFFu, 2, 0}, {3698175007u, 100, 86},
  };
  for (const Case& c : cases) {
    SetRandomState(StateBefore(c.next));
    EXPECT_EQ(RandomInt(c.n), c.expected) << c.next << " * " << c.n;
  }
}

TEST(RandomSource, RealStaysBelowOneAtTheLargestState) {
  SetRandomState(StateBefore(0xFFFFFFFFu));
  const double r = RandomReal();
  EXPECT_LT(r, 1.0);
  EXPECT_EQ(r, 4294967295.0 / 4294967296.0);
}

TEST(RandomSource, FarStateMatchesTheJumpAhead) {
  constexpr uint64_t kDraws = 1'000'003;
  SetRandomState(0);
  for (uint64_t i = 0; i < kDraws; ++i) RandomReal();
  ASSERT_EQ(RandomState(), JumpAhead(0, kDraws));
  ASSERT_EQ(JumpAhead(0, 3), 3698175007u);  // the jump itself agrees with the known start
}

TEST(RandomSource, StateAfterIsTheStateThatThoseDrawsReach) {
  for (const uint32_t from : {0u, 1u, 0xDEADBEEFu}) {
    SetRandomState(from);
    for (uint64_t n = 0; n <= 300; ++n) {
      ASSERT_EQ(RandomStateAfter(from, n), RandomState()) << from << " " << n;
      RandomReal();
    }
  }
  // One cycle through every state: 2^32 draws lead back, and 2^32 + n is n.
  EXPECT_EQ(RandomStateAfter(12345u, uint64_t{1} << 32), 12345u);
  EXPECT_EQ(RandomStateAfter(0, (uint64_t{1} << 32) + 3), 3698175007u);
  EXPECT_EQ(RandomStateAfter(0, uint64_t{5} << 22), JumpAhead(0, uint64_t{5} << 22));
}

TEST(RandomSource, DrawsAreCountedFromTheStateLastSet) {
  SetRandomState(77);
  EXPECT_EQ(RandomDraws(), 0u);
  RandomReal();
  RandomInt(10);
  RandomInt(1);
  EXPECT_EQ(RandomDraws(), 3u);
  SetRandomState(77);
  EXPECT_EQ(RandomDraws(), 0u);
}

}  // namespace
