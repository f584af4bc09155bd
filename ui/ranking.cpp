#include "ui/ranking.h"

#include <utility>

void RankByFitness(RankTable& table, int32_t count) {
  for (int32_t i = 1; i <= count - 1; ++i) {
    for (int32_t j = i + 1; j <= count; ++j) {
      RankEntry& a = table[static_cast<size_t>(i - 1)];
      RankEntry& b = table[static_cast<size_t>(j - 1)];
      if (a.fitness < b.fitness) std::swap(a, b);
    }
  }
}
