/*
 * Takes a picture of the world for the hosts when a population is made, a generation turns or a
 * frame is shown. The handlers call StatusWatcher first, so that the RunStatus is up to date when
 * its run, generation or frame number is read. CopyCreatures rebuilds the whole creature list on
 * every call, while chart points are appended.
 */
#include "harness/companion_watcher.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/host/companion_data.h"
#include "platform/host/run_status.h"
#include "sim/creature.h"
#include "sim/world.h"

namespace {

void CopyCreatures(const World& world, int64_t frame) {
  CompanionData& data = TheCompanionData();
  data.frame = static_cast<uint64_t>(frame);
  data.creatures.clear();
  const int32_t count = world.Creatures != nullptr ? world.Settings.PopulationSize : 0;
  // Creatures point at their neighbours; this map turns such a pointer back into a slot number,
  // counted from 1.
  std::unordered_map<const Creature*, int32_t> slot_of;
  for (int32_t i = 1; i <= count; ++i) slot_of[(*world.Creatures)[i]] = i;
  // A NeighbourCount of 12 gives 8 here, and a negative one gives 0.
  const int32_t neighbours = std::clamp<int32_t>(world.Settings.NeighbourCount, 0, 8);
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& c = *(*world.Creatures)[i];
    CreatureView view{};
    // The creature's place in the arena names it while it lives.
    view.id = static_cast<double>(reinterpret_cast<uintptr_t>(&c) & 0xFFFFFFFFu);
    view.kind = c.Kind;
    for (size_t g = 0; g < c.Genes.size(); ++g) view.genes[g] = c.Genes[g];
    view.energy = c.Energy;
    view.safety = c.Safety;
    view.fitness = c.Fitness;
    view.x = c.X;
    view.y = c.Y;
    view.vx = c.VX;
    view.vy = c.VY;
    view.neighbour_count = neighbours;
    for (int32_t k = 1; k <= neighbours && c.Neighbours.entries != nullptr; ++k) {
      const auto it = slot_of.find(c.Neighbours[k]);
      // 0 marks a neighbour that is not in the population, since no slot has that number.
      view.neighbours[k - 1] = it != slot_of.end() ? it->second : 0;
    }
    data.creatures.push_back(view);
  }
}

}  // namespace

void CompanionWatcher::PopulationCreated(const World& world) {
  StatusWatcher::PopulationCreated(world);
  CopyCreatures(world, TheRunStatus().frame);
}

void CompanionWatcher::GenerationChanged(const World& world) {
  StatusWatcher::GenerationChanged(world);
  const RunStatus& status = TheRunStatus();
  GenerationPoint point{};
  point.run = static_cast<double>(status.run);
  point.generation = static_cast<double>(status.generation);
  for (size_t k = 0; k < 4; ++k) point.averages[k] = world.GeneStats[k].Average;
  const int32_t count = world.Creatures != nullptr ? world.Settings.PopulationSize : 0;
  // An empty population gives 0 instead of a division by zero.
  point.mean_fitness = count > 0 ? world.TotalFitness / count : 0;
  TheCompanionData().chart.push_back(point);
}

void CompanionWatcher::FrameShown(int64_t frame, const World& world) {
  StatusWatcher::FrameShown(frame, world);
  CopyCreatures(world, frame);
}
