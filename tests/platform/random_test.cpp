#include "platform/random.h"

#include <gtest/gtest.h>

TEST(RandomSource, FirstStatesOfARun) {
  SetRandomState(0);
  RandomReal();
  ASSERT_EQ(RandomState(), 1u);
  RandomReal();
  ASSERT_EQ(RandomState(), 134775814u);
  RandomReal();
  ASSERT_EQ(RandomState(), 3698175007u);
}
