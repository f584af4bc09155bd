// A long-lived population must not creep through the arena: strangers come and die,
// generations change, yet after a short warm-up the arena's top never rises again and no
// block is left over beyond those of the creatures alive.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/heap.h"
#include "platform/keyboard.h"
#include "sim/population.h"
#include "sim/world.h"
#include "tests/sim/sim_fixture.h"

namespace {

struct ArenaCase {
  const char* name;
  int32_t population;
  int32_t neighbours;
  double survivors;
  double mutation;
  double max_energy_dose;
};

class ArenaBound : public SimTest, public ::testing::WithParamInterface<ArenaCase> {
 protected:
  // Runs `frames` frames with a stranger offered every third frame and a forced generation
  // change every 400th; returns the highest arena top seen.
  size_t RunFrames(int frames) {
    size_t highest = HeapTop();
    for (int i = 0; i < frames; ++i, ++frame_) {
      if (frame_ % 3 == 0) Keys().PushChar(' ');
      if (frame_ % 400 == 399) Keys().PushChar('B');
      FrameStep(TheWorld);
      highest = std::max(highest, HeapTop());
    }
    return highest;
  }

  int64_t frame_ = 0;
};

TEST_P(ArenaBound, TopStaysPutAndNoBlockIsLeftOver) {
  const ArenaCase& c = GetParam();
  Settings& s = TheWorld.Settings;
  s.PopulationSize = c.population;
  s.NeighbourCount = c.neighbours;
  s.SurvivorsPercent = c.survivors;
  s.MutationFactor = c.mutation;
  s.MaxEnergyDose = c.max_energy_dose;
  TheWorld.AutoMode = true;
  CreatePopulation(TheWorld);
  // Both population arrays, then the same number of blocks for every creature.
  const size_t blocks_per_creature = (HeapLiveBlocks() - 2) / static_cast<size_t>(Size());

  const size_t after_warm_up = RunFrames(2000);
  const size_t after_soak = RunFrames(8000);

  EXPECT_EQ(after_soak, after_warm_up) << "the arena's top crept up during the soak";
  EXPECT_EQ(HeapLiveBlocks(), 2 + blocks_per_creature * static_cast<size_t>(Size()));
  EXPECT_GE(Size(), 2);
  EXPECT_LE(Size(), kMaxPopulation);
}

INSTANTIATE_TEST_SUITE_P(Settings, ArenaBound,
                         ::testing::Values(ArenaCase{"Defaults", 20, 2, 0.1, 0.3, 10.0},
                                           ArenaCase{"LargestCrowd", 35, 10, 1.0, 1.0, 100000.0},
                                           ArenaCase{"SmallestCrowd", 2, 1, 0.0, 0.0, -100000.0},
                                           ArenaCase{"NoSurvivors", 35, 1, 0.0, 1.0, 10.0}),
                         [](const ::testing::TestParamInfo<ArenaCase>& tested) {
                           return tested.param.name;
                         });

}  // namespace
