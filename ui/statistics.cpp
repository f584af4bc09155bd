#include "ui/statistics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/bits_of.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "sim/creature.h"
#include "ui/ranking.h"
#include "ui/value_text.h"

namespace {

constexpr int16_t kPanelX = 480;
using colour::kWhite, colour::kYellow;
const char* const kAutoModeState[2] = {"OFF", "ON"};

int16_t RowY(int32_t row) {
  return static_cast<int16_t>(8 * row);
}

// A text made from four reals, kept until one of them changes. A creature's genes change
// only when it is made, the averages only at a generation change, while the panel is drawn
// every frame; the reals are compared bit for bit, so the text is always that of the
// values as they stand.
struct CachedText {
  std::array<uint64_t, 4> bits{};
  bool valid = false;
  std::string text;

  template <typename Make>
  const std::string& Of(const std::array<double, 4>& values, Make make) {
    std::array<uint64_t, 4> now;
    for (size_t i = 0; i < now.size(); ++i) now[i] = BitsOf(values[i]);
    if (!valid || now != bits) {
      bits = now;
      valid = true;
      text = make();
    }
    return text;
  }
};

// Row texts by slot: a slot keeps its creature from frame to frame.
std::array<CachedText, kMaxPopulation> row_texts;
CachedText averages_text;

std::array<double, 4> ShownGenes(const Genome& genes) {
  std::array<double, 4> shown;
  for (size_t k = 0; k < shown.size(); ++k) shown[k] = genes[static_cast<size_t>(kShownGenes[k])];
  return shown;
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
  // The fitnesses above are the program's state; the ranking and the texts only a picture.
  if (PictureSkipped()) return;
  RankByFitness(table, count);

  SetColour(kYellow);
  DrawText(kPanelX, 0, "Spd  Acc  Dll  Cll");
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t slot = table[static_cast<size_t>(k - 1)].index;
    const Creature& creature = *(*world.Creatures)[slot];
    const std::string& row = row_texts[static_cast<size_t>(slot - 1)].Of(
        ShownGenes(creature.Genes), [&creature] { return GeneRowText(creature.Genes); });
    DrawText(kPanelX, RowY(k), row);
  }
  DrawText(kPanelX, RowY(count + 2), "Averages:");
  std::array<double, 4> averages;
  for (size_t k = 0; k < averages.size(); ++k) averages[k] = world.GeneStats[k].Average;
  DrawText(kPanelX, RowY(count + 3),
           averages_text.Of(averages, [&world] { return AveragesText(world); }));

  SetColour(kWhite);
  static const std::string kAutoModeTexts[2] = {AutoModeText(false), AutoModeText(true)};
  DrawText(kPanelX, 326, "SPACE = Add Stranger");
  DrawText(kPanelX, 334, kAutoModeTexts[world.AutoMode ? 1 : 0]);
  DrawText(kPanelX, 342, "B = Next Generation");
}
