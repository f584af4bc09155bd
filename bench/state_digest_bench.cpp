// The state digest at the largest population (35 creatures with 10 neighbours each): what a
// window that records a session spends at each input call, two calls a frame.
#include <benchmark/benchmark.h>

#include "platform/heap.h"
#include "platform/random.h"
#include "sim/population.h"
#include "sim/state_digest.h"
#include "sim/world.h"

namespace {

void BM_DigestOfTheLargestPopulation(benchmark::State& state) {
  SetDefaults(TheWorld);
  TheWorld.Settings.PopulationSize = kMaxPopulation;
  TheWorld.Settings.NeighbourCount = 10;
  SetRandomState(0);
  HeapPosition mark;
  MarkHeap(mark);
  CreatePopulation(TheWorld);
  for (auto _ : state) benchmark::DoNotOptimize(DigestState(TheWorld, 1000, true).whole);
  ReleaseHeap(mark);
  TheWorld.Creatures = nullptr;
}
BENCHMARK(BM_DigestOfTheLargestPopulation);

}  // namespace
