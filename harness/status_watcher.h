#pragma once
// Keeps the hosts' RunStatus (platform/host/run_status.h) up to date from the running
// program: what a window's title and a web page's status line show. It only reads.

#include "sim/run_observer.h"

class StatusWatcher : public RunObserver {
 public:
  void SetupScreenEntered() override;
  void PopulationCreated(const World& world) override;
  void GenerationChanged(const World& world) override;
  void FrameShown(int64_t frame, const World& world) override;
  // The program has ended (after the setup screen's exit).
  void ProgramEnded() override;
};
