#pragma once
// The generation change: a genetic algorithm over the natives. The strangers go, every
// native is scored, a child is bred for every slot by roulette selection, one-point
// crossover and mutation, the fittest share of the old generation stays with fresh
// scores, and the children take every other slot.
//
// All draws come from the one random source (platform/random.h), in the order listed
// below; that order is part of the program's behaviour. The draws of InitCrossover and
// Mutate are listed in sim/creature.h. Where a sum of scores leaves the 32-bit range it is
// held at the nearest end (sim/saturate.h), never wrapped.

#include <cstdint>

#include "sim/world.h"

// Requires: a population with its natives (always at least two) in the low slots and its
// strangers above them.
// Changes: discards every stranger, living or dead (PopulationSize drops by their count);
// sets TotalFitness (EvaluateFitness); with SurvivorsPercent > 0, sorts the natives
// fittest first and keeps the first trunc(PopulationSize x SurvivorsPercent) of them with
// NativeTemplate's Energy and Safety, and every other slot gets its child; with
// SurvivorsPercent 0 every slot gets its child. Then new neighbours for all, GeneStats of
// the new natives, GenerationOver false, and in automatic mode one new stranger.
// Offspring's slots are empty again afterwards. Tells the run observer at the end.
// Draws: for each slot i = 1..PopulationSize, BreedChild's (also for the slots whose
// children are then discarded for the survivors); none for the sort; then
// AssignNeighbours'; then, in automatic mode, AddStranger's.
void NextGeneration(World& world);

// Requires: slots 1..PopulationSize filled.
// Changes: every creature's Fitness: first UpdateFitness, then, when the lowest value is
// below 0, every value raised by -lowest, so the least fit scores 0 (a lowest of 0 or more
// shifts nothing). A raised value beyond the 32-bit range is held at its top.
// Returns: the sum of the Fitness values before the shift, in Real arithmetic, plus
// -lowest x PopulationSize held within the 32-bit range: the sum of the stored values
// unless something was held.
// Draws: none.
double EvaluateFitness(World& world);

// Requires: slots 1..PopulationSize filled; TotalFitness set by EvaluateFitness for the
// Fitness values the slots hold.
// Returns: a slot 1..PopulationSize, by roulette: r = trunc(RandomReal() x TotalFitness),
// and the first slot whose running sum of Fitness reaches r; PopulationSize when none
// does. So a Fitness of 0 is picked only in slot 1 with r = 0, and with TotalFitness 0
// every pick is slot 1.
// Changes: nothing but the random source.
// Draws: one RandomReal.
int32_t SelectParent(World& world);

// Requires: as SelectParent.
// Changes: stores in `slot` a new native child, made by InitCrossover of two parents
// chosen by SelectParent (they may be the same creature) and then mutated; the creature
// that `slot` held before, if any, is not destroyed.
// Draws: SelectParent's for the first parent, SelectParent's for the second, then
// InitCrossover's, then Mutate's.
void BreedChild(Creature*& slot, World& world);

// Requires: slots 1..PopulationSize of `creatures` filled.
// Changes: the order of those slots, fittest first, by an exchange sort (for each slot i,
// each later slot j whose Fitness is strictly higher is exchanged with i). Equal Fitness
// values are never exchanged with each other, but exchanges with third creatures may
// reorder them: the ranking is not stable, and the procedure above fixes it exactly.
// Draws: none.
void SortByFitness(CreatureArray& creatures, World& world);
