#pragma once
// Copies the creatures and each generation's averages into the hosts' CompanionData
// (platform/host/companion_data.h) at frame boundaries, for a page's inspector and chart,
// and keeps the RunStatus as the StatusWatcher does. It only reads the world.

#include "harness/status_watcher.h"

class CompanionWatcher : public StatusWatcher {
 public:
  void PopulationCreated(const World& world) override;
  void GenerationChanged(const World& world) override;
  void FrameShown(int64_t frame, const World& world) override;
};
