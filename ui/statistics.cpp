#include "ui/statistics.h"

#include <algorithm>

#include "platform/display.h"
#include "sim/creature.h"
#include "ui/ranking.h"
#include "ui/value_text.h"

namespace {

constexpr int16_t kPanelX = 480;
constexpr int kYellow = 14, kWhite = 15;
const char* const kAutoModeState[2] = {"OFF", "ON"};

int16_t RowY(int32_t row) {
  return static_cast<int16_t>(8 * row);
}

}  // namespace

std::string RealToText(double value) {
  return FixedText(value, 2);
}

std::string GeneRowText(const Genome& genes) {
  std::string text;
  for (const int g : kShownGenes) {
    if (!text.empty()) text += ' ';
    text += RealToText(genes[static_cast<size_t>(g)]);
  }
  return text;
}

std::string AveragesText(const World& world) {
  std::string text;
  for (const GeneStat& stat : world.GeneStats) {
    if (!text.empty()) text += ' ';
    text += RealToText(stat.Average);
  }
  return text;
}

std::string AutoModeText(bool auto_mode) {
  return std::string("A = AutoMode (") + kAutoModeState[auto_mode ? 1 : 0] + ")";
}

void DrawStatistics(World& world) {
  // The live count never leaves 0..35; held there so a stray value cannot run off the table.
  const int32_t count = std::clamp(world.Settings.PopulationSize, 0, kMaxPopulation);
  RankTable table{};
  for (int32_t i = 1; i <= count; ++i) {
    Creature& creature = *(*world.Creatures)[i];
    creature.UpdateFitness();
    table[static_cast<size_t>(i - 1)] = {creature.Fitness, i};
  }
  RankByFitness(table, count);

  SetColour(kYellow);
  DrawText(kPanelX, 0, "Spd  Acc  Dll  Cll");
  for (int32_t k = 1; k <= count; ++k) {
    const Creature& creature = *(*world.Creatures)[table[static_cast<size_t>(k - 1)].index];
    DrawText(kPanelX, RowY(k), GeneRowText(creature.Genes));
  }
  DrawText(kPanelX, RowY(count + 2), "Averages:");
  DrawText(kPanelX, RowY(count + 3), AveragesText(world));

  SetColour(kWhite);
  DrawText(kPanelX, 326, "SPACE = Add Stranger");
  DrawText(kPanelX, 334, AutoModeText(world.AutoMode));
  DrawText(kPanelX, 342, "B = Next Generation");
}
