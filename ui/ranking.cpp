/*
 * Gives the shared exchange sort access to the table counted from 1, keyed by fitness.
 */
#include "ui/ranking.h"

#include "sim/exchange_sort.h"

void RankByFitness(RankTable& table, int32_t count) {
  ExchangeSortByFitness(
      count, [&](int32_t i) -> RankEntry& { return table[static_cast<size_t>(i - 1)]; },
      [](const RankEntry& entry) { return entry.fitness; });
}
