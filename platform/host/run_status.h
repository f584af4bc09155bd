#pragma once
// What a host shows about the program besides its picture (the window's title, the web
// page's status line). The program's watcher writes it at frame boundaries; hosts only read
// it, so showing it never changes a run.

#include <cstdint>

struct RunStatus {
  enum class State : uint8_t { kSetup, kRunning, kEnded };
  State state = State::kSetup;
  int64_t frame = 0;       // frames shown since the program started
  int64_t run = 0;         // populations made since the program started
  int64_t generation = 0;  // generation changes in this run
  int32_t natives = 0;     // alive now
  int32_t strangers = 0;
  int64_t best_fitness = 0;
  double mean_fitness = 0;
  uint64_t version = 0;  // grows with every change
};

RunStatus& TheRunStatus();
