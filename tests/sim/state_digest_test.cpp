// The state digest: every part of the state moves it, equal states give equal digests, and
// a difference is named by where it lies.

#include "sim/state_digest.h"

#include <functional>
#include <string>

#include "sim/population.h"
#include "sim_fixture.h"

namespace {

class StateDigestTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    CreatePopulation(TheWorld);
  }
  StateDigest Now(int64_t frames = 7) const { return DigestState(TheWorld, frames, true); }
};

TEST_F(StateDigestTest, EqualStatesGiveEqualDigests) {
  EXPECT_EQ(Now().whole, Now().whole);
  EXPECT_EQ(Now().Difference(Now()), "");
  EXPECT_EQ(Now().creature_parts.size(), 20u);
  EXPECT_EQ(Now().WholeHex().size(), 16u);
}

TEST_F(StateDigestTest, EveryPartOfTheStateMovesTheDigestAndIsNamed) {
  Creature& third = *(*TheWorld.Creatures)[3];
  Creature& fifth = *(*TheWorld.Creatures)[5];
  Creature& last = *(*TheWorld.Creatures)[20];
  struct Case {
    const char* change;
    std::function<void(int sign)> apply;  // +1 changes, -1 changes back
    std::string named;
  };
  Creature* const first_neighbour = fifth.Neighbours[1];
  const Case cases[] = {
      {"setting", [](int sign) { TheWorld.Settings.MutationFactor += 0.01 * sign; }, "settings"},
      {"flag", [](int sign) { TheWorld.AutoMode = sign > 0; }, "world state"},
      {"total fitness", [](int sign) { TheWorld.TotalFitness = sign > 0 ? -0.0 : 0.0; },
       "world state"},
      {"energy", [&](int sign) { third.Energy += sign; }, "the creature in slot 3"},
      {"x", [&](int sign) { last.X += sign * 0.5; }, "the creature in slot 20"},
      {"gene", [&](int sign) { third.Genes[6] += sign; }, "the creature in slot 3"},
      {"neighbour", [&](int sign) { fifth.Neighbours[1] = sign > 0 ? &last : first_neighbour; },
       "the creature in slot 5"},
  };
  for (const Case& c : cases) {
    const StateDigest before = Now();
    c.apply(+1);
    const StateDigest after = Now();
    EXPECT_NE(before.whole, after.whole) << c.change;
    EXPECT_EQ(after.Difference(before), c.named) << c.change;
    c.apply(-1);
    EXPECT_EQ(Now().whole, before.whole) << c.change;
  }
  const StateDigest before = Now();
  RandomReal();
  EXPECT_EQ(Now().Difference(before), "rng");
}

TEST_F(StateDigestTest, FrameCountAndRunPhaseCount) {
  EXPECT_EQ(Now(8).Difference(Now(7)), "frame count");
  const StateDigest outside = DigestState(TheWorld, 7, false);
  EXPECT_EQ(outside.population, 0);
  EXPECT_TRUE(outside.creature_parts.empty());
  EXPECT_NE(outside.whole, Now().whole);
}

// The digest is a function of the values alone: pinned, so that a change of its definition
// (which would part native runs from page runs and old sessions) is seen.
TEST_F(StateDigestTest, PinnedValueOfTheFirstPopulation) {
  EXPECT_EQ(Now(0).WholeHex(), "8126eff0887790bc");
  EXPECT_EQ(DigestState(TheWorld, 0, false).WholeHex(), "d3c8d266dcd1a574");
}

}  // namespace
