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

// Sorts entries 1..count of `table` (held in table[0..count-1]) best first by the classic
// exchange sort. It is not stable, and the order it leaves equal fitnesses in is part of
// what the panel shows (fitnesses 1, 1, 2 list creatures 3, 2, 1), so no library sort.
void RankByFitness(RankTable& table, int32_t count);
