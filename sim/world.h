#pragma once
// The one record that holds the whole state of the simulation.

#include <array>
#include <cstdint>

#include "platform/heap.h"

class Creature;

// Seven genes, indexed 0..6: Spd, Rebound, Acc, Dll, Hunt, Cll, Clash.
using Genome = std::array<double, 7>;

namespace gene {
inline constexpr int kSpd = 0, kRebound = 1, kAcc = 2, kDll = 3, kHunt = 4, kCll = 5, kClash = 6;
}

inline constexpr int kMaxPopulation = 35;

// A population array: slots 1..35, counted from 1 as everywhere in the population code.
struct CreatureArray {
  Creature* Slot[kMaxPopulation];
  Creature*& operator[](int32_t i) { return Slot[i - 1]; }
  Creature* operator[](int32_t i) const { return Slot[i - 1]; }
};

struct Settings {
  int32_t FieldWidth;
  int32_t FieldHeight;
  double EnergyFactor;
  double SafetyFactor;
  double SurvivorsPercent;  // a fraction of the population, 0..1, not a percentage
  double MutationFactor;
  double MaxEnergyDose;
  double MaxSafetyDose;
  double DriftAcceleration;
  int32_t PopulationSize;  // size of the next population, and the live count of this one
  int32_t NeighbourCount;
  int32_t ContactRangeSq;
  double StrangerIdleDose;
  double StrangerContactDose;
};

struct CreatureTemplate {
  int32_t Energy;
  int32_t Safety;
  uint8_t Colour;
  uint8_t Kind;  // 0 native, 1 stranger
};

inline constexpr int32_t kNative = 0, kStranger = 1;
inline constexpr uint8_t kDeadColour = 2;  // marks a stranger that died this frame

struct GeneStat {
  double Sum;
  double Average;
};

struct World {
  CreatureArray* Creatures;
  CreatureArray* Offspring;
  ::Settings Settings;
  CreatureTemplate NativeTemplate;
  CreatureTemplate StrangerTemplate;
  Genome GeneLow;
  Genome GeneHigh;
  Genome StrangerGenome;
  HeapPosition HeapMark;
  bool ReturnToMenu;
  bool GenerationOver;
  bool QuitRequested;
  bool AutoMode;
  bool ShowStatistics;
  double TotalFitness;
  std::array<GeneStat, 4> GeneStats;  // Spd, Acc, Dll, Cll (genes 0, 2, 3, 5)
};

// The genes that the panel and the gene statistics show, in their order.
inline constexpr std::array<int, 4> kShownGenes = {gene::kSpd, gene::kAcc, gene::kDll, gene::kCll};

// The one world of the program.
extern World TheWorld;

// Settings, templates and genomes to their defaults; AutoMode false, ShowStatistics true,
// QuitRequested false. Leaves the population, the marks and the statistics alone.
void SetDefaults(World& world);
