#include "sim/generation.h"
// Placeholder bodies; the generation change is being written.
void NextGeneration(World&) {}
double EvaluateFitness(World&) {
  return 0;
}
int32_t SelectParent(World&) {
  return 1;
}
void BreedChild(Creature*&, World&) {}
void SortByFitness(CreatureArray&, World&) {}
