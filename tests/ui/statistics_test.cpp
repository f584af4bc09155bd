/*
 * Checks the statistics panel from its parts up to the drawn picture: the ranking, the texts of
 * numbers and rows, then panels read back from the framebuffer. The ranking is held to one
 * particular exchange sort, because creatures of equal fitness must come out as its swaps leave
 * them, which is not always their first order. The panel tests fill a world through the fixture,
 * let DrawStatistics refresh the fitnesses and draw, and look for text at fixed places. They share
 * the global screen, which SetUp resets.
 */
#include "ui/statistics.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/palette.h"
#include "sim/creature.h"
#include "ui/ranking.h"
#include "ui_fixture.h"

namespace {

using colour::kWhite, colour::kYellow;

struct RankCase {
  std::vector<int32_t> fitness;  // of creatures 1, 2, 3, ...
  std::vector<int32_t> order;    // the creatures as listed
};

class RankByFitnessTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankByFitnessTest, ListsByTheExchangeSort) {
  const RankCase& c = GetParam();
  RankTable table{};
  const auto n = static_cast<int32_t>(c.fitness.size());
  // Creature numbers start at 1 and table places at 0, so creature i goes to place i - 1.
  for (int32_t i = 1; i <= n; ++i) table[static_cast<size_t>(i - 1)] = {c.fitness[i - 1], i};
  RankByFitness(table, n);
  std::vector<int32_t> order;
  for (int32_t k = 0; k < n; ++k) {
    order.push_back(table[static_cast<size_t>(k)].index);
    // Fitness and number must travel together through the sort, so the fitness is looked up again
    // by the number beside it.
    EXPECT_EQ(table[static_cast<size_t>(k)].fitness, c.fitness[order.back() - 1]);
  }
  EXPECT_EQ(order, c.order);
}

// For 1, 1, 2 the first place is not exchanged with its equal, then is exchanged with the 2, which
// sends creature 1 to the end: 3, 2, 1. With 5, 5, 1 no exchange happens. The pair of the smallest
// and largest int32_t would overflow a comparison made by subtracting.
INSTANTIATE_TEST_SUITE_P(
    Cases, RankByFitnessTest,
    ::testing::Values(RankCase{{1, 1, 2}, {3, 2, 1}},  // equal entries end up swapped
                      RankCase{{5, 5, 1}, {1, 2, 3}},  // equal entries keep their order
                      RankCase{{2, 1, 2}, {1, 3, 2}}, RankCase{{1, 2, 3}, {3, 2, 1}},
                      RankCase{{0, 0, 0, 0}, {1, 2, 3, 4}}, RankCase{{1, 2, 2, 2}, {2, 3, 4, 1}},
                      RankCase{{-5, 3, -5, 3}, {2, 4, 3, 1}},
                      RankCase{{-2147483647 - 1, 2147483647}, {2, 1}}, RankCase{{7}, {1}},
                      RankCase{{}, {}}));

// Whole panels with many equal fitnesses, against the exchange sort written out plainly.
TEST(RankByFitness, ListsWholePanelsAsThePlainExchangeSortDoes) {
  // The fixed seed gives the same rounds on each run. Sizes go from 0 to kMaxPopulation and
  // fitnesses from -2 to 3, so any panel of more than six creatures has ties.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const auto n = static_cast<int32_t>(random() % (kMaxPopulation + 1));
    RankTable table{};
    for (int32_t i = 1; i <= n; ++i)
      table[static_cast<size_t>(i - 1)] = {static_cast<int32_t>(random() % 6) - 2, i};
    // The copy is sorted by exchanging at once whenever a later entry is greater, and never on
    // equality; both details decide where ties end up.
    RankTable plain = table;
    for (int32_t i = 0; i + 1 < n; ++i)
      for (int32_t j = i + 1; j < n; ++j)
        if (plain[static_cast<size_t>(i)].fitness < plain[static_cast<size_t>(j)].fitness)
          std::swap(plain[static_cast<size_t>(i)], plain[static_cast<size_t>(j)]);
    RankByFitness(table, n);
    for (int32_t k = 0; k < n; ++k)
      ASSERT_EQ(table[static_cast<size_t>(k)].index, plain[static_cast<size_t>(k)].index)
          << "round " << round << ", place " << k + 1;
  }
}

TEST(PanelText, RowJoinsTheFourShownGenes) {
  // The genes at 0, 2, 3 and 5 are shown; the others, here 0.8, 20 and 30, must not appear.
  const Genome genes = {5, 0.8, 0.3, 1, 20, -1, 30};
  const std::string row = GeneRowText(genes);
  EXPECT_EQ(row, "5.00 0.30 1.00 -1.00");
  EXPECT_EQ(480 + 8 * static_cast<int>(row.size()) - 1, 639);  // ends at the right edge
  EXPECT_EQ(GeneRowText({7.996, 0, 0.054999, 2.5, 0, -4.995, 0}), "8.00 0.05 2.50 -5.00");
  // A small negative number keeps its sign when it rounds to zero.
  EXPECT_EQ(GeneRowText({12.345, 0, -0.004, 0, 0, -1, 0}), "12.35 -0.00 0.00 -1.00");
}

TEST(PanelText, AutoModeStates) {
  EXPECT_EQ(AutoModeText(false), "A = AutoMode (OFF)");
  EXPECT_EQ(AutoModeText(true), "A = AutoMode (ON)");
}

// 0.125 is exact in binary and its half is rounded up to 0.13, while 1.005 is stored slightly
// below its decimal value and so gives 1.00.
TEST(PanelText, RealToTextHasTwoDecimals) {
  EXPECT_EQ(RealToText(0.3), "0.30");
  EXPECT_EQ(RealToText(-1), "-1.00");
  EXPECT_EQ(RealToText(0.125), "0.13");
  EXPECT_EQ(RealToText(1.005), "1.00");
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen().Reset();
    SetDefaults(world_);
    world_.Settings.EnergyFactor = 1;  // fitness = Energy
    world_.Settings.SafetyFactor = 0;
    world_.Creatures = &slots_;
    // The averages are set by hand and do not follow from the creatures, so a panel showing them
    // must have read them from GeneStats.
    world_.GeneStats = {{{0, 4.5}, {0, 0.375}, {0, 1.5}, {0, -3}}};
    world_.Settings.PopulationSize = 0;
  }

  // A creature at the next slot with the given fitness and shown genes.
  Creature& Add(int32_t fitness, double spd, double acc, double dll, double cll) {
    // The size is read before it grows, so the first creature is creatures_[0] in slot 1. There is
    // room for kMaxPopulation calls.
    Creature& c = creatures_[static_cast<size_t>(world_.Settings.PopulationSize)];
    c.Settings = &world_.Settings;
    c.Energy = fitness;
    // With SafetyFactor at 0 this large number must leave no trace in the fitness.
    c.Safety = 1000;
    c.Fitness = fitness;  // as UpdateFitness leaves it
    c.Genes = {spd, 1, acc, dll, 20, cll, 30};
    slots_[++world_.Settings.PopulationSize] = &c;
    return c;
  }

  World world_{};
  CreatureArray slots_{};
  std::array<Creature, kMaxPopulation> creatures_{};
};

// With n creatures the rows end at y 8 * n; then come an empty row, the heading at 8 * (n + 2) and
// the averages at 8 * (n + 3), here 32, 40 and 48. Creatures 1 and 2 are equal, and 2 is listed
// first because 1 was exchanged with 3.
TEST_F(PanelTest, DrawsHeaderRankedRowsAveragesAndKeyHelp) {
  Add(1, 1, 0.1, 0.5, -1.5);
  Add(1, 2, 0.2, 1.5, -2.5);
  Add(2, 3, 0.3, 2.5, -3.5);
  DrawStatistics(world_);
  EXPECT_TRUE(ShowsText(480, 0, "Spd  Acc  Dll  Cll", kYellow));
  EXPECT_TRUE(ShowsText(480, 8, "3.00 0.30 2.50 -3.50", kYellow));   // creature 3
  EXPECT_TRUE(ShowsText(480, 16, "2.00 0.20 1.50 -2.50", kYellow));  // creature 2
  EXPECT_TRUE(ShowsText(480, 24, "1.00 0.10 0.50 -1.50", kYellow));  // creature 1
  EXPECT_EQ(CountColour(kYellow, 480, 32, 639, 39), 0);              // the empty row
  EXPECT_TRUE(ShowsText(480, 40, "Averages:", kYellow));
  EXPECT_TRUE(ShowsText(480, 48, "4.50 0.38 1.50 -3.00", kYellow));
  EXPECT_TRUE(ShowsText(480, 326, "SPACE = Add Stranger", kWhite));
  EXPECT_TRUE(ShowsText(480, 334, "A = AutoMode (OFF)", kWhite));
  // The last line's cells are the screen's last eight rows, 342 to 349.
  EXPECT_TRUE(ShowsText(480, 342, "B = Next Generation", kWhite));
  EXPECT_EQ(342 + 7, kScreenHeight - 1);
  EXPECT_EQ(CountColour(kYellow, 0, 0, 479, 349) + CountColour(kWhite, 0, 0, 479, 349), 0);
}

TEST_F(PanelTest, RefreshesEveryFitness) {
  Creature& a = Add(0, 1, 0.1, 0.5, -1.5);
  Creature& b = Add(0, 2, 0.2, 1.5, -2.5);
  a.Energy = 7;  // scores changed since the last panel
  b.Energy = -3;
  DrawStatistics(world_);
  EXPECT_EQ(a.Fitness, 7);
  EXPECT_EQ(b.Fitness, -3);
}

TEST_F(PanelTest, RowShowsGenesChangedInTheSameCreature) {
  Creature& a = Add(0, 1, 0.1, 0.5, -1.5);
  DrawStatistics(world_);
  a.Genes[gene::kAcc] = 0.7;  // the texts are kept between frames, but only while they hold
  world_.GeneStats[0].Average = 9.25;
  // Clears the first panel away, so that the checks read the second one alone.
  Screen().ClearPage();
  DrawStatistics(world_);
  EXPECT_TRUE(ShowsText(480, 8, "1.00 0.70 0.50 -1.50", kYellow));
  EXPECT_TRUE(ShowsText(480, 32, "9.25 0.38 1.50 -3.00", kYellow));
}

TEST_F(PanelTest, PictureNobodyCapturesRefreshesTheFitnessesAlone) {
  Creature& a = Add(0, 1, 0.1, 0.5, -1.5);
  a.Energy = 12;
  // Skipping is a switch on the shared screen, so it is turned off again right after the draw.
  Screen().SetDrawingSkipped(true);
  DrawStatistics(world_);
  Screen().SetDrawingSkipped(false);
  EXPECT_EQ(a.Fitness, 12);
  EXPECT_EQ(CountColour(kYellow, 0, 0, 639, 349) + CountColour(kWhite, 0, 0, 639, 349), 0);
}

TEST_F(PanelTest, ShowsOnAfterAutoMode) {
  Add(0, 1, 0.1, 0.5, -1.5);
  world_.AutoMode = true;
  DrawStatistics(world_);
  EXPECT_TRUE(ShowsText(480, 334, "A = AutoMode (ON)", kWhite));
  EXPECT_EQ(CountColour(kWhite, 480 + 8 * 17, 334, 639, 341), 0);  // no "OFF" left over
}

TEST_F(PanelTest, AveragesStayWhenAStrangerComes) {
  // The fitnesses run from 0 to 33, so the newcomer's -1 puts it last, in row 35. The averages
  // move down one row, from 296 to 304, and keep their numbers, since Add leaves GeneStats alone.
  for (int i = 0; i < 34; ++i) Add(i, 1 + i * 0.1, 0.1, 0.5, -1.5);
  DrawStatistics(world_);
  EXPECT_TRUE(ShowsText(480, 8 * 37, "4.50 0.38 1.50 -3.00", kYellow));
  Screen().ClearPage();
  Add(-1, world_.StrangerGenome[0], world_.StrangerGenome[2], world_.StrangerGenome[3],
      world_.StrangerGenome[5]);
  DrawStatistics(world_);
  EXPECT_TRUE(ShowsText(480, 8 * 35, "5.00 0.30 1.00 -1.00", kYellow));  // listed last
  EXPECT_TRUE(ShowsText(480, 8 * 37, "Averages:", kYellow));
  EXPECT_TRUE(ShowsText(480, 304, "4.50 0.38 1.50 -3.00", kYellow));  // the largest panel
  EXPECT_TRUE(ShowsText(480, 342, "B = Next Generation", kWhite));
}

}  // namespace
