/*
 * Copies the state of a run into the shared RunStatus as the program calls each hook. Every hook
 * except GenerationChanged ends by raising the version, after the other fields are set, so a new
 * generation number gets a new version only with the next such hook, for instance FrameShown.
 */
#include "harness/status_watcher.h"

#include <algorithm>
#include <limits>

#include "platform/host/run_status.h"
#include "sim/creature.h"
#include "sim/world.h"

namespace {
// Best and mean cover natives and strangers alike. Creature slots count from 1.
void CountCreatures(RunStatus& status, const World& world) {
  status.natives = 0;
  status.strangers = 0;
  int64_t best = std::numeric_limits<int64_t>::min();
  double sum = 0;
  const int32_t count = world.Creatures != nullptr ? world.Settings.PopulationSize : 0;
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& c = *(*world.Creatures)[i];
    if (c.Kind == kNative) {
      ++status.natives;
    } else {
      ++status.strangers;
    }
    best = std::max<int64_t>(best, c.Fitness);
    sum += c.Fitness;
  }
  // With no creatures, 0 replaces the starting minimum of int64_t and the division by zero is
  // avoided.
  status.best_fitness = count > 0 ? best : 0;
  status.mean_fitness = count > 0 ? sum / count : 0;
}
}  // namespace

void StatusWatcher::SetupScreenEntered() {
  RunStatus& status = TheRunStatus();
  status.state = RunStatus::State::kSetup;
  ++status.version;
}

void StatusWatcher::PopulationCreated(const World& world) {
  RunStatus& status = TheRunStatus();
  status.state = RunStatus::State::kRunning;
  ++status.run;
  status.generation = 0;
  CountCreatures(status, world);
  ++status.version;
}

void StatusWatcher::GenerationChanged(const World& /*world*/) {
  ++TheRunStatus().generation;
}

void StatusWatcher::FrameShown(int64_t frame, const World& world) {
  RunStatus& status = TheRunStatus();
  status.frame = frame;
  CountCreatures(status, world);
  ++status.version;
}

void StatusWatcher::ProgramEnded() {
  RunStatus& status = TheRunStatus();
  status.state = RunStatus::State::kEnded;
  ++status.version;
}
