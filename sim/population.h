#pragma once
// The population: creation, neighbours, strangers, gene statistics and the frame step.
//
// The population is slots 1..PopulationSize of world.Creatures; PopulationSize is its only
// count. Natives hold the low slots and strangers the slots above them: strangers are only
// appended, only strangers die, and a dead creature's gap is filled from the highest slot.
// Every neighbour reference points into slots 1..PopulationSize; whenever a creature leaves,
// AssignNeighbours rewrites every list before any is read again.
//
// All draws come from the one random source (platform/random.h), and their order is part
// of the program's behaviour: each function below lists its draws in the order taken. The
// draws of the creature constructors and of Mutate are listed in sim/creature.h.

#include "sim/world.h"

// Requires: the previous population released (the arena is back at world.HeapMark) and
// PopulationSize in 2..35.
// Changes: allocates Creatures and Offspring in the arena (Offspring's slots stay
// unfilled); fills slots 1..PopulationSize with new natives of NativeTemplate, neighbours
// assigned; GeneStats over those natives; GenerationOver false; in automatic mode one
// stranger more (PopulationSize + 1 when that fits in 35).
// Draws: for each slot in order, InitRandom's then Mutate's; then AssignNeighbours';
// then, in automatic mode, AddStranger's.
void CreatePopulation(World& world);

// Requires: slots 1..PopulationSize filled, each with a neighbour list of NeighbourCount
// entries.
// Changes: every entry of every list, to a creature of the population picked at random.
// Nothing is excluded: a creature may get itself, a stranger, or one creature twice.
// Draws: PopulationSize x NeighbourCount RandomInt(PopulationSize), all of creature 1's
// entries first, then creature 2's, and so on.
void AssignNeighbours(World& world);

// Requires: a population (as AssignNeighbours).
// Changes: when PopulationSize < 35, appends one stranger (StrangerGenome, StrangerTemplate)
// in slot PopulationSize + 1 and counts it; in every case, full or not, new neighbours for
// all.
// Draws: InitWithGenome's when a stranger is added; then AssignNeighbours', with the new
// count.
void AddStranger(World& world);

// Requires: PopulationSize >= 1, slots 1..PopulationSize filled.
// Changes: GeneStats: the sum and the average of Spd, Acc, Dll and Cll over the population.
// Draws: none.
void UpdateGeneStats(World& world);

// One frame of the simulation, in this order: refine, move and draw every creature (slot
// by slot, all three for one before the next); rewire all neighbours with a chance of 1 in
// 20; handle at most one key code as FrameKeyFromCode (sim/frame_key.h) decides (SPACE
// adds a stranger, A toggles automatic mode, B changes the generation, ESC sets
// ReturnToMenu; letters in either case); remove the strangers that died this frame
// (colour 2), each gap filled from the highest slot, then rewire once if any went; and,
// when GenerationOver and AutoMode are both set, change the generation.
// Requires: a population with its neighbours assigned; the hidden page cleared for drawing.
// Changes: the creatures, PopulationSize, AutoMode, ReturnToMenu, GenerationOver; draws on
// the current page; reads one key code when one is waiting.
// Draws: none in the move step; one Chance every frame, then AssignNeighbours' when it
// hits; those of the key's operation; AssignNeighbours' after a removal; NextGeneration's
// when it runs.
void FrameStep(World& world);
