#pragma once
// The one sort of the program: an exchange sort, fittest first. The generation change
// ranks the creatures with it to pick the survivors, and the panel ranks its list.
//
// Slot i is compared with every later slot j in turn and the two are exchanged when i's
// fitness is lower. Equal fitnesses are never exchanged with each other, but exchanges
// with third entries may reorder them: the result is not stable, and the order it leaves
// equal fitnesses in is part of what the program shows (1, 1, 2 become slots 3, 2, 1), so
// no library sort may stand in for it.

#include <cstdint>
#include <utility>

// Sorts slots 1..count. `slot(i)` gives a reference to slot i; `fitness(entry)` the
// fitness of what a slot holds.
template <class Slot, class Fitness>
void ExchangeSortByFitness(int32_t count, Slot slot, Fitness fitness) {
  for (int32_t i = 1; i <= count - 1; ++i) {
    for (int32_t j = i + 1; j <= count; ++j) {
      auto& first = slot(i);
      auto& second = slot(j);
      if (fitness(first) < fitness(second)) std::swap(first, second);
    }
  }
}
