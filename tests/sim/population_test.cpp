// Population creation, neighbours, strangers and the frame step.
#include "sim/population.h"

#include <cstring>
#include <string>
#include <vector>

#include "sim/generation.h"
#include "sim_fixture.h"

namespace {

// Checks which steps the simulation takes, and in which order, largely by counting the random
// draws each one consumes. SetUp leaves the random state at 0, Populate builds the natives, and
// DrawsBetween counts how far an operation moved the state. Settings.PopulationSize is both the
// number of natives asked for and the live count that strangers and removals change, so Size()
// must be read again after each step. Deaths are staged by painting a stranger in kDeadColour and
// running FrameStep, which draws it, removes it and may change the generation.
class PopulationTest : public SimTest {
 protected:
  static void Populate(int32_t natives) {
    TheWorld.Settings.PopulationSize = natives;
    CreatePopulation(TheWorld);
  }
  // A stranger that watches only itself neither steers nor dies.
  static Creature* AppendIsolatedStranger() {
    // Needs a free slot: at 35 creatures nothing is appended, and the last slot would be an
    // existing creature.
    AddStranger(TheWorld);
    Creature* s = Slots()[Size()];
    // Must follow AddStranger, which redraws the neighbour lists and would overwrite this one.
    Watch(*s, {s, s});
    return s;
  }
  // Peeks at the rewiring test, the first draw of the coming frame, and puts the state back so
  // that the frame draws the same number. Call it directly before FrameStep, with no draw in
  // between; 0.05 must match the chance the frame uses.
  static bool NextChanceFires() {
    const uint32_t state = RandomState();
    const bool fires = RandomReal() < 0.05;
    SetRandomState(state);
    return fires;
  }
  // Draws of one frame step without key and generation change: the rewiring test, the
  // rewiring itself when it fires, and one reassignment when something was removed.
  static int FrameDraws(bool fires, int32_t size_before, int32_t size_after, bool removal) {
    const int32_t n = TheWorld.Settings.NeighbourCount;
    // With 2 neighbours, going from 23 creatures to 21 costs 1 + 42 = 43 draws, or 89 when the
    // rewiring fires and adds 23 * 2. The reassignment is counted once, however many creatures
    // were removed.
    return 1 + (fires ? size_before * n : 0) + (removal ? size_after * n : 0);
  }
  // Compares pointers only, so an entry still naming a removed creature is found without being
  // dereferenced. A creature may watch itself or fill several slots with the same neighbour.
  static void ExpectListsInsideThePopulation() {
    for (int32_t i = 1; i <= Size(); ++i) {
      for (int32_t j = 1; j <= TheWorld.Settings.NeighbourCount; ++j) {
        bool found = false;
        for (int32_t k = 1; k <= Size(); ++k)
          found = found || Slots()[i]->Neighbours[j] == Slots()[k];
        EXPECT_TRUE(found) << "creature " << i << " slot " << j;
      }
    }
  }
};

TEST_F(PopulationTest, CreationDrawsNativeByNativeThenTheNeighbours) {
  TheWorld.Settings.MutationFactor = 0;
  // Set beforehand to show that creation clears it.
  TheWorld.GenerationOver = true;
  Populate(20);
  // 18 draws for each native and 2 for its neighbours: 360 + 40 = 400, counted from the state 0
  // that SetUp leaves.
  EXPECT_EQ(DrawsBetween(0, RandomState()), 20 * (11 + 7) + 20 * 2);
  EXPECT_EQ(Size(), 20);
  EXPECT_FALSE(TheWorld.GenerationOver);
  for (int32_t i = 1; i <= 20; ++i) EXPECT_EQ(Slots()[i]->Kind, kNative);
  ExpectListsInsideThePopulation();
}

TEST_F(PopulationTest, AutomaticModeAddsOneStrangerAfterTheStatistics) {
  TheWorld.Settings.MutationFactor = 0;
  // Must be set before Populate, since creation itself adds the stranger.
  TheWorld.AutoMode = true;
  Populate(20);
  // The stranger costs 4 draws and then all 21 lists are drawn anew: 360 + 40 + 4 + 42 = 446.
  EXPECT_EQ(DrawsBetween(0, RandomState()), 20 * 18 + 20 * 2 + 4 + 21 * 2);
  ASSERT_EQ(Size(), 21);
  EXPECT_EQ(Slots()[21]->Kind, kStranger);
  for (size_t e = 0; e < kShownGenes.size(); ++e) {
    double sum = 0;
    // Adds in slot order from 0, because the comparison is exact and another order could round
    // differently.
    for (int32_t i = 1; i <= 20; ++i) sum = sum + Slots()[i]->Genes[kShownGenes[e]];
    EXPECT_EQ(TheWorld.GeneStats[e].Sum, sum) << "natives only";
    EXPECT_EQ(TheWorld.GeneStats[e].Average, sum / 20);
  }
}

TEST_F(PopulationTest, AutomaticModeWithAFullPopulationStillAssignsTwice) {
  TheWorld.Settings.MutationFactor = 0;
  TheWorld.AutoMode = true;
  Populate(35);
  // The refused stranger saves its own 4 draws but not the second assignment: 630 + 70 + 70 = 770.
  EXPECT_EQ(DrawsBetween(0, RandomState()), 35 * 18 + 35 * 2 + 35 * 2);
  EXPECT_EQ(Size(), 35);
  EXPECT_EQ(Slots()[35]->Kind, kNative);
}

TEST_F(PopulationTest, NeighboursAreDrawnCreatureByCreatureSlotBySlot) {
  TheWorld.Settings.NeighbourCount = 3;
  Populate(5);
  const uint32_t start = RandomState();
  AssignNeighbours(TheWorld);
  // Replays the same 15 draws; swapping the two loops would pair them with other slots.
  // RandomInt(5) + 1 gives slots 1 to 5, the creature's own included.
  SetRandomState(start);
  for (int32_t i = 1; i <= 5; ++i) {
    for (int32_t j = 1; j <= 3; ++j) {
      EXPECT_EQ(Slots()[i]->Neighbours[j], Slots()[RandomInt(5) + 1]) << i << "/" << j;
    }
  }
}

TEST_F(PopulationTest, FullPopulationRefusesAStrangerButRewires) {
  Populate(35);
  std::vector<Creature*> before(Slots().slot, Slots().slot + 35);
  const uint32_t start = RandomState();
  AddStranger(TheWorld);
  EXPECT_EQ(DrawsBetween(start, RandomState()), 35 * 2);
  EXPECT_EQ(Size(), 35);
  EXPECT_EQ(std::vector<Creature*>(Slots().slot, Slots().slot + 35), before);

  Keys().PushChar(' ');
  const bool fires = NextChanceFires();
  const uint32_t frame_start = RandomState();
  FrameStep(TheWorld);
  // The test, a possible rewiring of 35 * 2, and the 70 draws that the space key causes even
  // though no stranger fits.
  EXPECT_EQ(DrawsBetween(frame_start, RandomState()), 1 + (fires ? 70 : 0) + 70);
  EXPECT_EQ(Size(), 35);
}

TEST_F(PopulationTest, SpaceAppendsAStrangerAndRewiresWithTheNewCount) {
  Populate(20);
  Keys().PushChar(' ');
  const bool fires = NextChanceFires();
  const uint32_t start = RandomState();
  FrameStep(TheWorld);
  // A rewiring that fires still sees 20 creatures, so it precedes the stranger: 47 draws in all,
  // or 87 with it.
  EXPECT_EQ(DrawsBetween(start, RandomState()), 1 + (fires ? 40 : 0) + 4 + 21 * 2);
  ASSERT_EQ(Size(), 21);
  EXPECT_EQ(Slots()[21]->Kind, kStranger);
  EXPECT_EQ(Slots()[21]->Colour, 13);
  ExpectListsInsideThePopulation();
}

struct FrameStepKeyCase {
  const char* name;
  // A function rather than a pushed key, because SetUp clears the keyboard after the cases have
  // been built.
  void (*push)();
  int frames;
  bool auto_mode, return_to_menu;
  int generations;
};

class FrameStepKeyTest : public PopulationTest,
                         public ::testing::WithParamInterface<FrameStepKeyCase> {};

TEST_P(FrameStepKeyTest, ReadsOneCodeAFrameAndCarriesItOut) {
  const FrameStepKeyCase& c = GetParam();
  GenerationCounter counter;
  // Registered before Populate, so the cases expecting 0 also show that creation is not reported
  // as a generation change.
  SetRunObserver(&counter);
  Populate(20);
  c.push();
  for (int f = 0; f < c.frames; ++f) FrameStep(TheWorld);
  EXPECT_EQ(TheWorld.AutoMode, c.auto_mode);
  EXPECT_EQ(TheWorld.ReturnToMenu, c.return_to_menu);
  EXPECT_EQ(counter.changes, c.generations);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameStepKeyTest,
    ::testing::Values(FrameStepKeyCase{"a", [] { Keys().PushChar('a'); }, 1, true, false, 0},
                      FrameStepKeyCase{"A", [] { Keys().PushChar('A'); }, 1, true, false, 0},
                      FrameStepKeyCase{"b", [] { Keys().PushChar('b'); }, 1, false, false, 1},
                      FrameStepKeyCase{"B", [] { Keys().PushChar('B'); }, 1, false, false, 1},
                      FrameStepKeyCase{"Esc", [] { Keys().PushChar(keycode::kEsc); }, 1, false,
                                       true, 0},
                      FrameStepKeyCase{"x", [] { Keys().PushChar('x'); }, 1, false, false, 0},
                      // An extended key is two codes over two frames; F8's second code equals "B".
                      FrameStepKeyCase{"F8FirstFrame", [] { Keys().PushExtended(keycode::kF8); }, 1,
                                       false, false, 0},
                      FrameStepKeyCase{"F8BothFrames", [] { Keys().PushExtended(keycode::kF8); }, 2,
                                       false, false, 1}),
    [](const ::testing::TestParamInfo<FrameStepKeyCase>& param_info) {
      // GoogleTest makes this part of the test's name, so each must be unique and hold only
      // letters, digits and underscores.
      return std::string(param_info.param.name);
    });

TEST_F(PopulationTest, TwoDeadStrangersInTheHighestSlotsGoInOneFrame) {
  Populate(20);
  Creature* kept = AppendIsolatedStranger();
  AppendIsolatedStranger()->Colour = kDeadColour;
  AppendIsolatedStranger()->Colour = kDeadColour;
  const std::vector<Creature*> natives(Slots().slot, Slots().slot + 20);
  // Taken after the strangers are appended, so the difference is what the removal frees: two
  // blocks for each of the two.
  const size_t blocks = HeapLiveBlocks();
  const bool fires = NextChanceFires();
  const uint32_t start = RandomState();

  FrameStep(TheWorld);

  EXPECT_EQ(DrawsBetween(start, RandomState()), FrameDraws(fires, 23, 21, true));
  ASSERT_EQ(Size(), 21);
  EXPECT_EQ(Slots()[21], kept);
  EXPECT_EQ(std::vector<Creature*>(Slots().slot, Slots().slot + 20), natives);
  EXPECT_EQ(HeapLiveBlocks(), blocks - 4);
  ExpectListsInsideThePopulation();
  // Page 0 is the one drawn on here, as the test selects no other.
  const PagePixels& page = Screen().Page(0);
  EXPECT_NE(std::memchr(page.data(), kDeadColour, page.size()), nullptr)
      << "drawn once in green in the frame of its death";
}

TEST_F(PopulationTest, DeadStrangerInTheMiddleIsReplacedByTheHighest) {
  Populate(20);
  Creature* first = AppendIsolatedStranger();
  AppendIsolatedStranger()->Colour = kDeadColour;
  Creature* last = AppendIsolatedStranger();
  const std::vector<Creature*> natives(Slots().slot, Slots().slot + 20);
  const bool fires = NextChanceFires();
  const uint32_t start = RandomState();

  FrameStep(TheWorld);

  // 23 creatures before and 22 after give 45 draws, or 91 when the rewiring fires.
  EXPECT_EQ(DrawsBetween(start, RandomState()), FrameDraws(fires, 23, 22, true));
  ASSERT_EQ(Size(), 22);
  EXPECT_EQ(Slots()[21], first);
  // The highest stranger moves from slot 23 into the gap at 22; the slots below keep their
  // creatures.
  EXPECT_EQ(Slots()[22], last);
  EXPECT_EQ(std::vector<Creature*>(Slots().slot, Slots().slot + 20), natives);
  ExpectListsInsideThePopulation();
}

TEST_F(PopulationTest, WithoutAutomaticModeADeathWaitsForB) {
  Populate(20);
  AppendIsolatedStranger()->Colour = kDeadColour;
  // The death is staged by hand, so the flag that goes with it is too.
  TheWorld.GenerationOver = true;
  GenerationCounter counter;
  SetRunObserver(&counter);
  FrameStep(TheWorld);
  EXPECT_EQ(Size(), 20);
  EXPECT_TRUE(TheWorld.GenerationOver);
  EXPECT_EQ(counter.changes, 0);
  Keys().PushChar('B');
  FrameStep(TheWorld);
  EXPECT_FALSE(TheWorld.GenerationOver);
  EXPECT_EQ(counter.changes, 1);
}

// Everything a later frame can see of the population, and the random state.
std::vector<double> Snapshot() {
  // A double holds any 32-bit state exactly, so one vector can carry everything and be compared
  // with ==.
  std::vector<double> v = {static_cast<double>(TheWorld.Settings.PopulationSize),
                           static_cast<double>(RandomState())};
  for (int32_t i = 1; i <= TheWorld.Settings.PopulationSize; ++i) {
    const Creature& c = *(*TheWorld.Creatures)[i];
    v.insert(v.end(),
             {static_cast<double>(c.Kind), static_cast<double>(c.Colour),
              static_cast<double>(c.Energy), static_cast<double>(c.Safety), c.X, c.Y, c.VX, c.VY});
    v.insert(v.end(), c.Genes.begin(), c.Genes.end());
  }
  return v;
}

TEST_F(PopulationTest, AutomaticModeChainsRemovalReassignmentGenerationAndStranger) {
  auto set_up_death = [this](bool auto_mode) {
    SetRandomState(0);
    // Off while populating, or creation would append a stranger of its own in slot 21. The wanted
    // mode is set last.
    TheWorld.AutoMode = false;
    Populate(20);
    AppendIsolatedStranger()->Colour = kDeadColour;
    TheWorld.GenerationOver = true;
    TheWorld.AutoMode = auto_mode;
  };

  // The same frame, with ESC pressed in it.
  GenerationCounter counter;
  SetRunObserver(&counter);
  set_up_death(true);
  Keys().PushChar(27);
  FrameStep(TheWorld);
  const std::vector<double> chained = Snapshot();
  EXPECT_EQ(counter.changes, 1);
  // ESC only raises the flag: the removal and the generation change still happen in that frame.
  EXPECT_TRUE(TheWorld.ReturnToMenu);
  EXPECT_FALSE(TheWorld.GenerationOver);
  ASSERT_EQ(Size(), 21);
  EXPECT_EQ(Slots()[21]->Kind, kStranger);
  EXPECT_EQ(Slots()[21]->Colour, 13);
  EXPECT_EQ(Slots()[21]->Energy, 10);
  EXPECT_EQ(counter.size_at_change, 21) << "told after the new stranger";
  // Equal states mean that nothing is drawn after the observer is told.
  EXPECT_EQ(counter.state_at_change, RandomState());

  // The same as a frame that only removes the stranger, followed by the change itself.
  ReleaseHeap(mark_);
  // Starting again from state 0 recreates the same natives. The first run's creatures are gone,
  // but its snapshot holds values, not pointers.
  set_up_death(false);
  FrameStep(TheWorld);
  EXPECT_EQ(Size(), 20);
  // Switched on only now, so that NextGeneration adds the stranger and the frame before it does
  // not.
  TheWorld.AutoMode = true;
  NextGeneration(TheWorld);
  EXPECT_EQ(Snapshot(), chained);
}

TEST_F(PopulationTest, SwitchingAutomaticModeOnAfterADeathChangesTheGenerationAtOnce) {
  Populate(20);
  AppendIsolatedStranger()->Colour = kDeadColour;
  TheWorld.GenerationOver = true;
  GenerationCounter counter;
  SetRunObserver(&counter);
  Keys().PushChar('a');
  // The key takes effect before the frame decides on the generation change, so one frame is
  // enough.
  FrameStep(TheWorld);
  EXPECT_EQ(counter.changes, 1);
  // 20 natives and a new stranger: the dead one has left and the change has added another.
  EXPECT_EQ(Size(), 21);
}

TEST_F(PopulationTest, GeneStatsAverageTheShownGenes) {
  Populate(4);
  const double spd =
      Slots()[1]->Genes[0] + Slots()[2]->Genes[0] + Slots()[3]->Genes[0] + Slots()[4]->Genes[0];
  // Entry 0 shows gene 0 and entry 3 shows gene 5; the sums add in slot order to match exactly.
  EXPECT_EQ(TheWorld.GeneStats[0].Sum, spd);
  EXPECT_EQ(TheWorld.GeneStats[3].Average, (Slots()[1]->Genes[5] + Slots()[2]->Genes[5] +
                                            Slots()[3]->Genes[5] + Slots()[4]->Genes[5]) /
                                               4);
}

}  // namespace
