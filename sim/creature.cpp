#include "sim/creature.h"
// Placeholder bodies; the creature is being written.
Creature* Creature::InitRandom(const CreatureTemplate&, ::Settings&) {
  return nullptr;
}
Creature* Creature::InitWithGenome(const Genome&, const CreatureTemplate&, ::Settings&) {
  return nullptr;
}
Creature* Creature::InitCrossover(const Creature&, const Creature&, const CreatureTemplate&,
                                  ::Settings&) {
  return nullptr;
}
void Creature::Mutate() {}
void Creature::UpdateFitness() {}
void Creature::Done() {}
int32_t Creature::DistanceSq(const Creature&) const {
  return 0;
}
void Creature::RefineNeighbours() {}
void Creature::Draw() {}
void Creature::Move() {}
bool Chance(double) {
  return false;
}
