// The generation change: fitness, roulette, breeding, survivors.
#include "sim/generation.h"

#include <algorithm>
#include <vector>

#include "sim/population.h"
#include "sim/saturate.h"
#include "sim_fixture.h"

namespace {

class GenerationTest : public SimTest {
 protected:
  // Natives whose Energy gives each the Fitness wanted with the default factor -5.
  static void PopulateWithEnergies(const std::vector<int32_t>& energies) {
    // The size must be set before CreatePopulation, so that there is one slot for each energy.
    // Slots count from 1 and the vector from 0, hence i - 1.
    TheWorld.Settings.PopulationSize = static_cast<int32_t>(energies.size());
    CreatePopulation(TheWorld);
    for (int32_t i = 1; i <= Size(); ++i) Slots()[i]->Energy = energies[i - 1];
  }
  // Copies the pointers in slot order, slot i at index i - 1. After a generation change many of
  // them point to freed creatures, so they serve only for comparing addresses.
  static std::vector<Creature*> Current() {
    return std::vector<Creature*>(Slots().slot, Slots().slot + Size());
  }
  static bool Contains(const std::vector<Creature*>& set, const Creature* c) {
    return std::find(set.begin(), set.end(), c) != set.end();
  }
};

TEST_F(GenerationTest, AtTheDefaultsTheTwoFittestSurviveWithFreshScores) {
  std::vector<int32_t> energies;
  for (int32_t i = 1; i <= 20; ++i) energies.push_back(i);
  energies[6] = -100;  // slot 7: Fitness 500
  energies[11] = -50;  // slot 12: Fitness 250
  PopulateWithEnergies(energies);
  // The same Safety for all leaves the ranking alone, but differs from the starting 10, so the
  // check below shows that survivors have it reset.
  for (int32_t i = 1; i <= 20; ++i) Slots()[i]->Safety = 77;
  const std::vector<Creature*> old = Current();
  const size_t blocks = HeapLiveBlocks();
  GenerationCounter counter;
  SetRunObserver(&counter);

  NextGeneration(TheWorld);

  ASSERT_EQ(Size(), 20);
  // Survivors are the same objects moved to the front, fittest first: 500 from slot 7, then 250
  // from slot 12.
  EXPECT_EQ(Slots()[1], old[6]);
  EXPECT_EQ(Slots()[2], old[11]);
  for (int32_t i = 1; i <= 2; ++i) {
    EXPECT_EQ(Slots()[i]->Energy, 10);
    EXPECT_EQ(Slots()[i]->Safety, 10);
  }
  for (int32_t i = 3; i <= 20; ++i) {
    EXPECT_FALSE(Contains(old, Slots()[i])) << "slot " << i << " holds a child";
    EXPECT_EQ(Slots()[i]->Energy, 10);
    EXPECT_EQ(Slots()[i]->Kind, kNative);
  }
  // Each child takes as many heap blocks as the creature it replaces gives back, so the count must
  // not move.
  EXPECT_EQ(HeapLiveBlocks(), blocks);
  EXPECT_EQ(counter.changes, 1);
  EXPECT_FALSE(TheWorld.GenerationOver);
}

TEST_F(GenerationTest, SurvivorShareDecidesWhoIsReplaced) {
  struct Case {
    double share;
    int32_t size;
    int32_t survivors;
  };
  // The number of survivors is share times size, truncated: 0.1 x 5 = 0.5 keeps none and 0.5 x 7 =
  // 3.5 keeps three.
  const Case cases[] = {{0.0, 20, 0}, {1.0, 20, 20}, {0.1, 5, 0}, {0.5, 7, 3}};
  for (const Case& c : cases) {
    // Called by hand so that every case passes through the fixture's set-up and tear-down. The
    // framework calls both as well, so each must bear running twice in a row.
    SetUp();
    TheWorld.Settings.SurvivorsPercent = c.share;
    std::vector<int32_t> energies;
    // Energies repeat as -2, 0, 2, -1, 1, which leaves them unsorted and, with more than five
    // creatures, tied.
    for (int32_t i = 0; i < c.size; ++i) energies.push_back((i * 7) % 5 - 2);
    PopulateWithEnergies(energies);
    const std::vector<Creature*> old = Current();
    const size_t blocks = HeapLiveBlocks();

    NextGeneration(TheWorld);

    ASSERT_EQ(Size(), c.size);
    for (int32_t i = 1; i <= c.size; ++i) {
      EXPECT_EQ(Contains(old, Slots()[i]), i <= c.survivors) << c.share << " slot " << i;
    }
    for (int32_t i = 1; i < c.survivors; ++i) {
      EXPECT_GE(Slots()[i]->Fitness, Slots()[i + 1]->Fitness) << "sorted, fittest first";
    }
    EXPECT_EQ(HeapLiveBlocks(), blocks) << c.share;
    TearDown();
  }
}

TEST_F(GenerationTest, StrangersAreDiscardedFirst) {
  PopulateWithEnergies(std::vector<int32_t>(20, 0));
  for (int n = 0; n < 3; ++n) AddStranger(TheWorld);
  const size_t blocks = HeapLiveBlocks();
  NextGeneration(TheWorld);
  EXPECT_EQ(Size(), 20);
  for (int32_t i = 1; i <= 20; ++i) EXPECT_EQ(Slots()[i]->Kind, kNative);
  // Three strangers leave for good, each with two blocks: the creature and its neighbour array.
  EXPECT_EQ(HeapLiveBlocks(), blocks - 6);

  // With AutoMode on, the population ends with a single stranger, in the slot after the twenty
  // natives, although three were added.
  TheWorld.AutoMode = true;
  for (int n = 0; n < 3; ++n) AddStranger(TheWorld);
  NextGeneration(TheWorld);
  ASSERT_EQ(Size(), 21);
  EXPECT_EQ(Slots()[21]->Kind, kStranger);
}

// Shifting raises every score from -15 to 0, so the total is 0 and the wheel can only stop at slot
// 1. Both parents are then the same creature, and with mutation off each child is its copy.
TEST_F(GenerationTest, AllEqualNegativeFitnessBreedsFromSlotOneAlone) {
  TheWorld.Settings.SurvivorsPercent = 0;
  TheWorld.Settings.MutationFactor = 0;
  PopulateWithEnergies(std::vector<int32_t>(20, 3));  // Fitness -15 each
  // The genome is copied out because no creature survives here, slot 1's included.
  const Genome first = Slots()[1]->Genes;
  NextGeneration(TheWorld);
  EXPECT_EQ(TheWorld.TotalFitness, 0);
  for (int32_t i = 1; i <= 20; ++i) EXPECT_EQ(Slots()[i]->Genes, first) << "slot " << i;
}

TEST_F(GenerationTest, FitnessZeroZeroTenPicksSlotOneOnlyForZero) {
  PopulateWithEnergies({0, 0, -2});
  TheWorld.TotalFitness = EvaluateFitness(TheWorld);
  EXPECT_EQ(TheWorld.TotalFitness, 10);
  EXPECT_EQ(Slots()[1]->Fitness, 0);
  EXPECT_EQ(Slots()[3]->Fitness, 10);
  for (uint64_t r = 0; r < 10; ++r) {
    // The smallest state that makes RandomReal x 10 reach r, and the largest below r + 1.
    const uint32_t low = static_cast<uint32_t>(((r << 32) + 9) / 10);
    // For r = 0 this is 429496729, and low for r = 1 is 429496730, so the two meet without a gap.
    // For r = 9 it is 2^32 - 1, the largest state.
    const uint32_t high = static_cast<uint32_t>((((r + 1) << 32) + 9) / 10 - 1);
    for (uint32_t next : {low, high}) {
      SetRandomState(StateBefore(next));
      // The search stops at the first slot whose running sum reaches r. Zero is reached at once by
      // slot 1; from 1 to 9 the sums 0, 0, 10 lead to slot 3, so slot 2 is not picked.
      EXPECT_EQ(SelectParent(TheWorld), r == 0 ? 1 : 3) << "r " << r;
      EXPECT_EQ(RandomState(), next) << "one draw";
    }
  }
}

TEST_F(GenerationTest, ShiftMakesTheLeastFitZeroAndTotalTheSum) {
  PopulateWithEnergies({2, -1, 0, 5});  // -10, 5, 0, -25
  // The lowest score, -25, is raised to 0 and the others rise by the same 25, which keeps their
  // differences.
  EXPECT_EQ(EvaluateFitness(TheWorld), 15 + 30 + 25 + 0);
  const int32_t expected[] = {15, 30, 25, 0};
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(Slots()[i]->Fitness, expected[i - 1]);

  // A lowest score that is already positive is not pulled down to zero.
  PopulateWithEnergies({-1, -2});  // 5, 10: no shift
  EXPECT_EQ(EvaluateFitness(TheWorld), 15);
  EXPECT_EQ(Slots()[1]->Fitness, 5);
}

TEST_F(GenerationTest, SortFollowsTheExchangeRuleNotAStableOrder) {
  PopulateWithEnergies({0, 0, 0});
  Creature* a = Slots()[1];
  Creature* b = Slots()[2];
  Creature* c = Slots()[3];
  a->Fitness = 2;
  b->Fitness = 2;
  c->Fitness = 3;
  // Exchanging slots 1 and 3 outright gives c, b, a, whereas a stable sort would give c, a, b. The
  // order of ties matters because it decides which slot, and so which creature, a later step meets
  // first.
  SortByFitness(Slots(), TheWorld);
  EXPECT_EQ(Slots()[1], c);
  EXPECT_EQ(Slots()[2], b);
  EXPECT_EQ(Slots()[3], a);
}

TEST_F(GenerationTest, ExtremeFitnessIsClampedNotWrapped) {
  TheWorld.Settings.EnergyFactor = 100000;
  PopulateWithEnergies({-30000, 0, 30000});  // INT32_MIN, 0, INT32_MAX after clamping
  // The total is clamped on its own and is not the sum of the stored scores: those add up to
  // 4294967294, the total is 2147483646.
  const double total = EvaluateFitness(TheWorld);
  EXPECT_EQ(Slots()[1]->Fitness, 0);
  EXPECT_EQ(Slots()[2]->Fitness, kInt32Max);
  EXPECT_EQ(Slots()[3]->Fitness, kInt32Max);
  // The sum before the shift (-1) and the clamped shift 2^31 x 3.
  EXPECT_EQ(total, -1.0 + kInt32Max);

  TheWorld.TotalFitness = 1e12;  // r clamps to INT32_MAX; so does the running sum
  for (int n = 0; n < 50; ++n) {
    // If the clamped sum fell short of the clamped r, the search would run past the last slot; the
    // range check guards that.
    const int32_t pick = SelectParent(TheWorld);
    ASSERT_GE(pick, 1);
    ASSERT_LE(pick, 3);
  }
}

TEST_F(GenerationTest, GenerationWithHugeScoresDoesNotStop) {
  TheWorld.Settings.EnergyFactor = 100000;
  TheWorld.Settings.SafetyFactor = -100000;
  PopulateWithEnergies({kInt32Min, kInt32Max, kInt32Min, kInt32Max, 0, -7});
  // A factor of -100000 turns this lowest Safety into a huge positive product, so both terms of
  // the score reach extremes.
  Slots()[5]->Safety = kInt32Min;
  NextGeneration(TheWorld);
  NextGeneration(TheWorld);
  EXPECT_EQ(Size(), 6);
}

}  // namespace
