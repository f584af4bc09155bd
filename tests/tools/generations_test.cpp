/*
 * Builds a small population by hand and checks the figures that SummariseFitness and
 * MakeGenerationRow draw from it, then the text of a row. The summary is taken first and handed to
 * the later row; a null summary marks a population with no generation before it. The fixture's
 * world, slots and creatures point at each other, so they live together as members.
 */
#include "outputs/generations.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "sim/creature.h"

namespace {

// Three natives and a stranger, fitness = Energy.
class GenerationRowTest : public ::testing::Test {
 protected:
  // With EnergyFactor 1 and SafetyFactor 0 a creature's fitness is its Energy, which keeps the
  // expected numbers readable.
  void SetUp() override {
    SetDefaults(world_);
    world_.Settings.EnergyFactor = 1;
    world_.Settings.SafetyFactor = 0;
    world_.Creatures = &slots_;
    const std::array<int32_t, 4> energy = {-10, 5, 20, 1000};
    for (size_t i = 0; i < creatures_.size(); ++i) {
      Creature& c = creatures_[i];
      c.Settings = &world_.Settings;
      c.Kind = i == 3 ? kStranger : kNative;
      c.Energy = energy[i];
      c.Fitness = 77;  // whatever was computed last: the summary works from the scores
      c.Genes = {1.0 + static_cast<double>(i), 0, 0, 0, 0, 0, 0};
      // Slots count from 1, the array of creatures from 0.
      slots_[static_cast<int32_t>(i) + 1] = &c;
    }
    // The population size counts the stranger too.
    world_.Settings.PopulationSize = 4;
    world_.TotalFitness = 99;
  }
  World world_{};
  CreatureArray slots_{};
  std::array<Creature, 4> creatures_{};
};

TEST_F(GenerationRowTest, FitnessSummaryIsOfTheNativesAsTheyEarnedIt) {
  const FitnessSummary summary = SummariseFitness(world_);
  EXPECT_EQ(summary.count, 3);
  // The stranger's 1000 would be the best if it were counted.
  EXPECT_EQ(summary.best, 20);
  EXPECT_EQ(summary.low, -10);
  EXPECT_EQ(summary.mean, 5.0);
  EXPECT_EQ(creatures_[0].Fitness, 77);  // left alone
}

TEST_F(GenerationRowTest, GenesOverTheNativesAndNoTotalCarriedIntoANewPopulation) {
  const FitnessSummary summary = SummariseFitness(world_);
  const GenerationRow first = MakeGenerationRow(2, 10, 0, world_, nullptr);
  // world_.TotalFitness is 99 here, but without a summary it is not taken over.
  EXPECT_EQ(first.total_fitness, 0);
  EXPECT_FALSE(first.has_fitness);
  EXPECT_EQ(first.natives, 3);
  EXPECT_EQ(first.strangers, 1);
  EXPECT_EQ(first.gene_mean[0], 2.0);               // 1, 2, 3; the stranger's 4 left out
  EXPECT_EQ(first.gene_sd[0], std::sqrt(2.0 / 3));  // population standard deviation
  const GenerationRow later = MakeGenerationRow(2, 40, 1, world_, &summary);
  EXPECT_EQ(later.total_fitness, 99);
  EXPECT_TRUE(later.has_fitness);
  std::string line;
  GenerationsCsv::AppendRow(line, first);
  EXPECT_EQ(line.rfind("2,10,0,3,0,", 0), 0u) << line;  // run, frame, generation, natives, 0
  EXPECT_NE(line.find(",1,,,,2,"), std::string::npos) << line;  // strangers, empty fitnesses
}

}  // namespace
