// One frame step of the largest population: 35 creatures watching 10 neighbours each.
#include <benchmark/benchmark.h>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/population.h"
#include "sim/world.h"

namespace {

// Set-up and tear-down sit in the constructor and destructor, so a benchmark that creates this
// object before its loop keeps both out of the measured time.
class LargestPopulation {
 public:
  LargestPopulation() {
    InstallBackend(&backend_);
    Keys().Clear();
    SetDefaults(TheWorld);
    TheWorld.Settings.PopulationSize = kMaxPopulation;
    TheWorld.Settings.NeighbourCount = 10;
    SetRandomState(0);
    // The mark must come before CreatePopulation, so that releasing back to it in the destructor
    // gives up what the population took.
    MarkHeap(mark_);
    CreatePopulation(TheWorld);
    SetDrawPage(1);
  }
  ~LargestPopulation() {
    ReleaseHeap(mark_);
    InstallBackend(nullptr);
  }

 private:
  HeadlessBackend backend_;
  HeapPosition mark_;
};

void BM_FrameStepWithDrawing(benchmark::State& state) {
  LargestPopulation population;
  // The world is not reset between iterations: each step continues from the state the last one
  // left.
  for (auto _ : state) {
    FrameStep(TheWorld);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameStepWithDrawing);

void BM_RefineAndMoveWithoutDrawing(benchmark::State& state) {
  LargestPopulation population;
  CreatureArray& creatures = *TheWorld.Creatures;
  for (auto _ : state) {
    // Creatures are numbered from 1, so the last index is PopulationSize itself. Each one moves
    // before the next refines.
    for (int32_t i = 1; i <= TheWorld.Settings.PopulationSize; ++i) {
      creatures[i]->RefineNeighbours();
      creatures[i]->Move();
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RefineAndMoveWithoutDrawing);

}  // namespace
