// Construction, genome, mutation, fitness and destruction of a creature.
#include <cmath>
#include <functional>
#include <string>

#include "sim/saturate.h"
#include "sim_fixture.h"

namespace {

using CreatureTest = SimTest;

// The number of draws is part of the behaviour: one draw more or less would shift every later
// random number of a run. InitRandom takes 7 genes, 2 coordinates and 2 velocities, 11 in all;
// InitWithGenome needs no genes and takes 4; InitCrossover adds the crossover point and takes 5.
TEST_F(CreatureTest, EachConstructorDrawsItsFixedNumberOfNumbers) {
  // The parents are made before the state is read, so nothing drawn for them counts towards
  // InitCrossover.
  Creature* first = Make(kNative, 1, 1);
  Creature* second = Make(kNative, 2, 2);
  struct Case {
    std::string name;
    std::function<Creature*()> make;
    int draws;
  };
  const Case cases[] = {
      {"InitRandom",
       [] { return Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings); }, 11},
      {"InitWithGenome",
       [] {
         return Creature::InitWithGenome(TheWorld.StrangerGenome, TheWorld.StrangerTemplate,
                                         TheWorld.Settings);
       },
       4},
      {"InitCrossover",
       [&] {
         return Creature::InitCrossover(*first, *second, TheWorld.NativeTemplate,
                                        TheWorld.Settings);
       },
       5},
  };
  for (const Case& c : cases) {
    const uint32_t before = RandomState();
    c.make();
    EXPECT_EQ(DrawsBetween(before, RandomState()), c.draws) << c.name;
  }
}

TEST_F(CreatureTest, InitRandomDrawsGenesThenPositionThenVelocity) {
  SetRandomState(12345);
  const Creature* c = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
  // Going back to the same state replays the constructor's numbers, so the draws below must stand
  // in the constructor's order. The formulas are the same too, which lets doubles be compared
  // exactly.
  SetRandomState(12345);
  for (int i = 0; i < 7; ++i) {
    const double r = RandomReal();
    EXPECT_EQ(c->Genes[i], r * (TheWorld.GeneHigh[i] - TheWorld.GeneLow[i]) + TheWorld.GeneLow[i])
        << "gene " << i;
  }
  EXPECT_EQ(c->X, RandomInt(480));
  EXPECT_EQ(c->Y, RandomInt(350));
  const double g0 = c->Genes[gene::kSpd];
  // With the draw in [0, 1) the velocity falls in [-g0 / 2, g0 / 2); a gene of 5 gives -2.5 up to
  // just below 2.5.
  const double rx = RandomReal();
  EXPECT_EQ(c->VX, rx * g0 - g0 / 2);
  const double ry = RandomReal();
  EXPECT_EQ(c->VY, ry * g0 - g0 / 2);
}

TEST_F(CreatureTest, NewCreaturesStandOnWholePixelsInsideTheField) {
  for (int n = 0; n < 500; ++n) {
    const Creature* c = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
    ASSERT_EQ(c->X, std::floor(c->X));
    ASSERT_EQ(c->Y, std::floor(c->Y));
    ASSERT_GE(c->X, 0);
    ASSERT_LE(c->X, 479);
    ASSERT_GE(c->Y, 0);
    ASSERT_LE(c->Y, 349);
    // Both positions start equal, so a creature that has not moved yet has no distance behind it.
    ASSERT_EQ(c->PrevX, c->X);
    ASSERT_EQ(c->PrevY, c->Y);
    const double half = c->Genes[gene::kSpd] / 2;
    ASSERT_GE(c->VX, -half);
    ASSERT_LT(c->VX, half);
    ASSERT_GE(c->VY, -half);
    ASSERT_LT(c->VY, half);
    for (int i = 0; i < 7; ++i) {
      ASSERT_GE(c->Genes[i], TheWorld.GeneLow[i]);
      ASSERT_LT(c->Genes[i], TheWorld.GeneHigh[i]);
    }
    // The bounds of these two genes keep their signs fixed: the first is below zero for every
    // draw, the second is zero or more.
    ASSERT_LT(c->Genes[gene::kCll], 0);
    ASSERT_GE(c->Genes[gene::kDll], 0);
    ASSERT_EQ(c->Kind, kNative);
    ASSERT_EQ(c->Colour, 10);
    ASSERT_EQ(c->Energy, 10);
    ASSERT_EQ(c->Safety, 10);
    // The creature holds the address of the world's settings, not a copy, so a factor changed
    // after construction still reaches it.
    ASSERT_EQ(c->Settings, &TheWorld.Settings);
  }
}

TEST_F(CreatureTest, CrossoverTakesLeadingGenesFromTheFirstParent) {
  Creature* first = Make(kNative, 0, 0);
  Creature* second = Make(kNative, 0, 0);
  for (int i = 0; i < 7; ++i) {
    // The first parent's genes run from 1 to 7 and the second's from 100 to 106, so each value in
    // the child tells its parent.
    first->Genes[i] = 1.0 + i;
    second->Genes[i] = 100.0 + i;
  }
  // Genes before k come from the first parent, the rest from the second. With k = 0 the child is
  // all second parent; with k = 6, the highest draw, the second still gives gene 6.
  for (int32_t k : {0, 3, 6}) {
    // The constructor must draw k first, because only the next RandomInt(7) after this state is
    // known to give k.
    SetRandomState(StateGivingInt(7, k));
    const Creature* child =
        Creature::InitCrossover(*first, *second, TheWorld.NativeTemplate, TheWorld.Settings);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(child->Genes[i], i < k ? first->Genes[i] : second->Genes[i])
          << "k " << k << " gene " << i;
    }
  }
}

// Both sides of the cut hold the same genes, so the child cannot show k; only the count of 5 draws
// shows that no shortcut skips it.
TEST_F(CreatureTest, CrossoverOfOneParentWithItselfCopiesItWhateverK) {
  Creature* parent = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
  for (int32_t k = 0; k < 7; ++k) {
    const uint32_t start = StateGivingInt(7, k);
    SetRandomState(start);
    const Creature* child =
        Creature::InitCrossover(*parent, *parent, TheWorld.NativeTemplate, TheWorld.Settings);
    EXPECT_EQ(child->Genes, parent->Genes) << "k " << k;
    EXPECT_EQ(DrawsBetween(start, RandomState()), 5) << "k is drawn all the same";
  }
}

TEST_F(CreatureTest, MutationFactorZeroDrawsSevenAndChangesNothing) {
  TheWorld.Settings.MutationFactor = 0;
  Creature* c = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
  const Genome before = c->Genes;
  const uint32_t start = RandomState();
  c->Mutate();
  // One test per gene is drawn even when none can succeed.
  EXPECT_EQ(DrawsBetween(start, RandomState()), 7);
  EXPECT_EQ(c->Genes, before);
}

TEST_F(CreatureTest, MutationFactorOneReplacesEachGeneRightAfterItsTest) {
  TheWorld.Settings.MutationFactor = 1;
  Creature* c = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
  const uint32_t start = RandomState();
  c->Mutate();
  // Seven tests and seven new values, drawn in pairs: test, value, test, value. Drawing all tests
  // first would also make 14 but give other genes.
  EXPECT_EQ(DrawsBetween(start, RandomState()), 14);
  SetRandomState(start);
  for (int i = 0; i < 7; ++i) {
    RandomReal();  // the test
    const double r = RandomReal();
    EXPECT_EQ(c->Genes[i], r * (TheWorld.GeneHigh[i] - TheWorld.GeneLow[i]) + TheWorld.GeneLow[i])
        << "gene " << i;
  }
}

TEST_F(CreatureTest, MutationUsesTheWorldsBoundsWhateverTheSettings) {
  TheWorld.Settings.MutationFactor = 1;
  Creature* c = Make(kNative, 0, 0);
  // With low equal to high the span is zero, so each new gene is exactly its bound whatever is
  // drawn. The bounds change after Make, so these values can only come from Mutate.
  for (int i = 0; i < 7; ++i) TheWorld.GeneLow[i] = TheWorld.GeneHigh[i] = 42.0 + i;
  c->Mutate();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c->Genes[i], 42.0 + i);
}

TEST_F(CreatureTest, FitnessIsTheTruncatedWeightedSumClampedToThirtyTwoBits) {
  struct Case {
    int32_t energy, safety;
    double energy_factor, safety_factor;
    int32_t fitness;
  };
  // Truncation goes towards zero, -1.5 to -1 and 2.7 to 2. Clamping comes after the sum: in the
  // seventh case the two huge products differ by just -100000, where clamping each first would
  // leave -1.
  const Case cases[] = {
      {10, 77, -5.0, 0.0, -50},
      {-3, 77, -5.0, 0.0, 15},
      {3, 0, -0.5, 0.0, -1},
      {0, 27, 0.0, 0.1, 2},
      {kInt32Max, kInt32Max, 100000.0, 100000.0, kInt32Max},
      {kInt32Min, 0, 100000.0, -100000.0, kInt32Min},
      {kInt32Max, kInt32Min, 100000.0, 100000.0, -100000},
      {kInt32Min, 0, 1.0, 0.0, kInt32Min},
  };
  Creature* c = Make(kNative, 0, 0);
  for (const Case& k : cases) {
    c->Energy = k.energy;
    c->Safety = k.safety;
    TheWorld.Settings.EnergyFactor = k.energy_factor;
    TheWorld.Settings.SafetyFactor = k.safety_factor;
    const uint32_t before = RandomState();
    c->UpdateFitness();
    EXPECT_EQ(c->Fitness, k.fitness)
        << k.energy << " x " << k.energy_factor << " + " << k.safety << " x " << k.safety_factor;
    // Scoring must not use up random numbers.
    EXPECT_EQ(RandomState(), before);
  }
}

// A plain cast of NaN or of a value outside the range is undefined in C++, so the ends and NaN
// need results of their own. Truncation comes before the range counts: -2147483648.9 still fits as
// the minimum.
TEST(TruncToInt32Test, ClampsAtTheEndsAndMapsNanToZero) {
  EXPECT_EQ(TruncToInt32(3.7), 3);
  EXPECT_EQ(TruncToInt32(-3.7), -3);
  EXPECT_EQ(TruncToInt32(-2.7), -2);
  EXPECT_EQ(TruncToInt32(1e10), kInt32Max);
  EXPECT_EQ(TruncToInt32(-1e10), kInt32Min);
  EXPECT_EQ(TruncToInt32(-2147483648.0), kInt32Min);
  EXPECT_EQ(TruncToInt32(2147483647.9), kInt32Max);
  EXPECT_EQ(TruncToInt32(2147483648.0), kInt32Max);
  EXPECT_EQ(TruncToInt32(-2147483648.9), kInt32Min);
  EXPECT_EQ(TruncToInt32(-1e300), kInt32Min);
  EXPECT_EQ(TruncToInt32(std::nan("")), 0);
  EXPECT_EQ(TruncToInt16(40000.5), 32767);
  EXPECT_EQ(TruncToInt16(-40000.5), -32768);
}

TEST_F(CreatureTest, ChanceCompareStrictlyBelowP) {
  SetRandomState(StateBefore(0));  // the next draw is exactly 0
  EXPECT_FALSE(Chance(0.0));
  for (int n = 0; n < 1000; ++n) {
    ASSERT_FALSE(Chance(0.0));
    ASSERT_TRUE(Chance(1.0));
  }
  // RandomReal is the state divided by 2^32, so 0x80000000 gives exactly 0.5, and 0.5 < 0.5 is
  // false.
  SetRandomState(StateBefore(0x80000000u));  // the next draw is exactly 0.5
  EXPECT_FALSE(Chance(0.5));
  // Chance has used up the draw, so the state is set again to offer the same 0.5 to a slightly
  // larger p.
  SetRandomState(StateBefore(0x80000000u));
  EXPECT_TRUE(Chance(0.5000001));
}

TEST_F(CreatureTest, StrangersGenomeIsCopiedNotShared) {
  Creature* c = Creature::InitWithGenome(TheWorld.StrangerGenome, TheWorld.StrangerTemplate,
                                         TheWorld.Settings);
  const Genome original = TheWorld.StrangerGenome;
  // Changes are made on both sides in turn, since a shared genome would let either one show
  // through in the other.
  TheWorld.StrangerGenome[gene::kSpd] = 99;
  EXPECT_EQ(c->Genes, original);
  c->Genes[gene::kAcc] = 7;
  EXPECT_EQ(TheWorld.StrangerGenome[gene::kAcc], original[gene::kAcc]);
  EXPECT_EQ(c->Kind, kStranger);
  EXPECT_EQ(c->Colour, 13);
}

TEST_F(CreatureTest, DoneGivesBackTheCreatureAndItsNeighbourArray) {
  TheWorld.Settings.NeighbourCount = 10;
  const size_t before = HeapLiveBlocks();
  Creature* c = Creature::InitRandom(TheWorld.NativeTemplate, TheWorld.Settings);
  // The two blocks are the creature and its neighbour array. Done has to free both, and c must not
  // be used after it.
  EXPECT_EQ(HeapLiveBlocks(), before + 2);
  c->Done();
  EXPECT_EQ(HeapLiveBlocks(), before);
}

}  // namespace
