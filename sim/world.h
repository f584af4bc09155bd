#pragma once
// The one record that holds the whole state of the simulation.

#include <array>
#include <cstdint>

#include "platform/double_arithmetic.h"
#include "platform/heap.h"
#include "platform/palette.h"

class Creature;

// Seven genes, indexed 0..6: Spd, Rebound, Acc, Dll, Hunt, Cll, Clash.
using Genome = std::array<double, 7>;

namespace gene {
inline constexpr int kSpd = 0, kRebound = 1, kAcc = 2, kDll = 3, kHunt = 4, kCll = 5, kClash = 6;
}

inline constexpr int kMaxPopulation = 35;

// A population array: slots 1..35, counted from 1 as everywhere in the population code.
struct CreatureArray {
  Creature* slot[kMaxPopulation];
  Creature*& operator[](int32_t i) { return slot[i - 1]; }
  Creature* operator[](int32_t i) const { return slot[i - 1]; }
};

// The simulation's parameters. The setup screen edits the eight that have a row there, each
// within the range given; the other six keep their defaults for the whole run of the program.
// Every creature refers to this one record. Defaults are set by SetDefaults.
struct Settings {
  // Size of the field in pixels (480 x 350; fixed). Creatures stay within it.
  int32_t FieldWidth;
  int32_t FieldHeight;
  // Fitness per point of Energy and of Safety: Fitness = trunc(Energy x EnergyFactor +
  // Safety x SafetyFactor). "Energy factor:" -5, "Safety factor:" 0, each -100000..100000.
  double EnergyFactor;
  double SafetyFactor;
  // The share of the population kept, fittest first, at a generation change. A fraction,
  // 0..1, not a percentage ("Survivers percent:" 0.1).
  double SurvivorsPercent;
  // The chance, 0..1, that mutation replaces a gene by a fresh random one; each of the seven
  // genes is tried once ("Mutation factor:" 0.3).
  double MutationFactor;
  // Energy points a native gains per frame for each neighbour slot in contact with a
  // stranger, trunc(MaxEnergyDose); and the scale of its cost of movement, Energy -=
  // trunc(speed x MaxEnergyDose) per frame, speed in pixels per frame. -100000..100000
  // ("Max energy dose:" 10).
  double MaxEnergyDose;
  // Safety points a creature gains per frame for each neighbour slot of its own kind in
  // contact, trunc(MaxSafetyDose); a native gains trunc(ContactRangeSq x MaxSafetyDose /
  // (d + ContactRangeSq)) for a native out of contact at squared distance d. -100000..100000
  // ("Max safety dose:" 10).
  double MaxSafetyDose;
  // Velocity in pixels per frame that a native gains in every frame on each axis toward the
  // field's centre, none on an axis where it stands exactly at the centre (0.01; fixed).
  double DriftAcceleration;
  // Natives made at the start of an evolution (2..35, "Population Size:" 20); once a
  // population exists, the number of creatures alive, natives and strangers together, and
  // the only count there is: adding, removing and discarding strangers change it.
  int32_t PopulationSize;
  // Entries in each creature's neighbour list, the creatures it watches (1..10, "Num of
  // neighbors:" 2).
  int32_t NeighbourCount;
  // Squared distance in whole pixels below which two creatures touch (200, a distance of
  // about 14.1 pixels; fixed).
  int32_t ContactRangeSq;
  // Steering dose of a stranger toward a neighbour it does not touch (0: none; fixed). A
  // dose is truncated and times the creature's Acc gene gives pixels per frame of velocity.
  double StrangerIdleDose;
  // Steering dose of a stranger toward a native it touches (-40; fixed): negative, so a
  // touched stranger is driven away.
  double StrangerContactDose;
};

struct CreatureTemplate {
  int32_t Energy;
  int32_t Safety;
  uint8_t Colour;
  uint8_t Kind;  // 0 native, 1 stranger
};

inline constexpr int32_t kNative = 0, kStranger = 1;
inline constexpr uint8_t kDeadColour = colour::kGreen;  // marks a stranger that died this frame

struct GeneStat {
  double Sum;
  double Average;
};

struct World {
  CreatureArray* Creatures;  // the population, slots 1..PopulationSize; owns them
  CreatureArray* Offspring;  // the children of a generation change, slot for slot; else empty
  ::Settings Settings;
  CreatureTemplate NativeTemplate;    // starting scores, colour and kind of every native
  CreatureTemplate StrangerTemplate;  // and of every stranger
  Genome GeneLow;                     // random genes lie in [GeneLow[i], GeneHigh[i])
  Genome GeneHigh;
  Genome StrangerGenome;  // every stranger's genes
  HeapPosition HeapMark;  // taken at start; every population lies above it in the arena
  bool ReturnToMenu;      // ESC in the simulation: the frame loop goes back to the setup screen
  bool GenerationOver;    // a stranger has died since this population or generation began
  bool QuitRequested;     // the setup screen was left with ESC: the program ends
  bool AutoMode;          // a generation change follows each stranger's death, and every new
                          // population or generation gets one stranger
  bool ShowStatistics;    // the frame loop draws the panel
  double TotalFitness;    // the sum of the Fitness values at the latest generation change;
                          // the range of the roulette draw
  std::array<GeneStat, 4> GeneStats;  // Spd, Acc, Dll, Cll (genes 0, 2, 3, 5)
};

// The genes that the panel and the gene statistics show, in their order.
inline constexpr std::array<int, 4> kShownGenes = {gene::kSpd, gene::kAcc, gene::kDll, gene::kCll};

// The one world of the program.
extern World TheWorld;

// Settings, templates and genomes to their defaults; AutoMode false, ShowStatistics true,
// QuitRequested false. Leaves the population, the marks and the statistics alone.
void SetDefaults(World& world);
