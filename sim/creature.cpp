#include "sim/creature.h"

#include <cstddef>

#include "platform/heap.h"
#include "platform/random.h"
#include "sim/run_observer.h"
#include "sim/saturate.h"

namespace {

// A fresh uniform value over the gene's whole range. The bounds are the world's own,
// whatever settings a creature was given.
double RandomGene(int i) {
  const double r = RandomReal();
  return r * (TheWorld.GeneHigh[i] - TheWorld.GeneLow[i]) + TheWorld.GeneLow[i];
}

size_t NeighbourBytes(const ::Settings& settings) {
  return static_cast<size_t>(settings.NeighbourCount) * sizeof(Creature*);
}

Creature* FromTemplate(const CreatureTemplate& tmpl) {
  Creature* creature = HeapNew<Creature>();
  creature->Kind = tmpl.Kind;
  creature->Colour = tmpl.Colour;
  creature->Energy = tmpl.Energy;
  creature->Safety = tmpl.Safety;
  return creature;
}

// What every constructor does after the genome is in place: a random whole-pixel
// position, a starting velocity spread by the creature's own Spd, and an empty list.
void Place(Creature& creature, ::Settings& settings) {
  creature.Settings = &settings;
  creature.X = RandomInt(settings.FieldWidth);
  creature.Y = RandomInt(settings.FieldHeight);
  creature.PrevX = creature.X;
  creature.PrevY = creature.Y;
  const double g0 = creature.Genes[gene::kSpd];
  const double rx = RandomReal();
  creature.VX = rx * g0 - g0 / 2;
  const double ry = RandomReal();
  creature.VY = ry * g0 - g0 / 2;
  // The population fills every entry before the creature first moves; the nulls only make
  // a missed entry fail loudly.
  creature.Neighbours.entries = static_cast<Creature**>(HeapAllocate(NeighbourBytes(settings)));
  for (int32_t j = 1; j <= settings.NeighbourCount; ++j) creature.Neighbours[j] = nullptr;
}

}  // namespace

Creature* Creature::InitRandom(const CreatureTemplate& tmpl, ::Settings& settings) {
  Creature* creature = FromTemplate(tmpl);
  for (int i = 0; i < 7; ++i) creature->Genes[i] = RandomGene(i);
  Place(*creature, settings);
  return creature;
}

Creature* Creature::InitWithGenome(const Genome& genome, const CreatureTemplate& tmpl,
                                   ::Settings& settings) {
  Creature* creature = FromTemplate(tmpl);
  creature->Genes = genome;
  Place(*creature, settings);
  return creature;
}

Creature* Creature::InitCrossover(const Creature& first, const Creature& second,
                                  const CreatureTemplate& tmpl, ::Settings& settings,
                                  int32_t* point) {
  Creature* creature = FromTemplate(tmpl);
  // The second parent always gives at least the last gene.
  const int32_t k = RandomInt(7);
  if (point != nullptr) *point = k;
  for (int i = 0; i < 7; ++i) creature->Genes[i] = i < k ? first.Genes[i] : second.Genes[i];
  Place(*creature, settings);
  return creature;
}

uint8_t Creature::Mutate() {
  uint8_t replaced = 0;
  for (int i = 0; i < 7; ++i) {
    if (Chance(Settings->MutationFactor)) {
      Genes[i] = RandomGene(i);
      replaced = static_cast<uint8_t>(replaced | (1u << i));
    }
  }
  return replaced;
}

int32_t Creature::FitnessOfScores() const {
  const double sum = static_cast<double>(Energy) * Settings->EnergyFactor +
                     static_cast<double>(Safety) * Settings->SafetyFactor;
  return TruncToInt32(sum);
}

void Creature::UpdateFitness() {
  Fitness = FitnessOfScores();
}

void Creature::Done() {
  Observer().CreatureDestroyed(*this);
  HeapFree(Neighbours.entries, NeighbourBytes(*Settings));
  HeapDelete(this);
}

bool Chance(double p) {
  return RandomReal() < p;
}
