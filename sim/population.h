#pragma once
// The population: creation, neighbours, strangers, gene statistics and the frame step.

#include "sim/world.h"

void CreatePopulation(World& world);
void AssignNeighbours(World& world);
void AddStranger(World& world);
void UpdateGeneStats(World& world);
// One frame: move and draw every creature, rewire, one key, remove dead strangers,
// the automatic generation change.
void FrameStep(World& world);
