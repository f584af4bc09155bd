#pragma once
// The generation change: a genetic algorithm over the natives.

#include <cstdint>

#include "sim/world.h"

void NextGeneration(World& world);
double EvaluateFitness(World& world);
int32_t SelectParent(World& world);
void BreedChild(Creature*& slot, World& world);
void SortByFitness(CreatureArray& creatures, World& world);
