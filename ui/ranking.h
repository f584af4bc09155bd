#pragma once
// The statistics panel's ranking of the creatures by fitness, best first.

#include <array>
#include <cstdint>

#include "sim/world.h"

struct RankEntry {
  int32_t fitness;
  int32_t index;  // the creature's slot in World.Creatures, from 1
};

using RankTable = std::array<RankEntry, kMaxPopulation>;

// Sorts entries 1..count of `table` (held in table[0..count-1]) best first by the
// program's one exchange sort (sim/exchange_sort.h), so equal fitnesses end in the order
// it gives (fitnesses 1, 1, 2 list creatures 3, 2, 1).
void RankByFitness(RankTable& table, int32_t count);
