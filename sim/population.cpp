#include "sim/population.h"
// Placeholder bodies; the population is being written.
void CreatePopulation(World&) {}
void AssignNeighbours(World&) {}
void AddStranger(World&) {}
void UpdateGeneStats(World&) {}
void FrameStep(World& world) {
  (void)world;
}
