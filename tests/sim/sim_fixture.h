#pragma once
// A clean simulation per test: default world, random state 0, the headless backend (so
// keys pushed into Keys() reach the frame step), and a heap released after the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/run_observer.h"
#include "sim/world.h"
#include "tests/platform/random_states.h"

// The state `draws` draws after `state`.
inline uint32_t StateAfter(uint32_t state, int draws) {
  for (int i = 0; i < draws; ++i) state = NextState(state);
  return state;
}
// The state from which the next RandomInt(n) yields k.
inline uint32_t StateGivingInt(int32_t n, int32_t k) {
  const uint64_t next =
      ((static_cast<uint64_t>(k) << 32) + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n);
  return StateBefore(static_cast<uint32_t>(next));
}
// Number of draws that lead from `from` to `to`; -1 when more than `limit`.
inline int DrawsBetween(uint32_t from, uint32_t to, int limit = 100000) {
  for (int n = 0; n <= limit; ++n, from = NextState(from)) {
    if (from == to) return n;
  }
  return -1;
}

// Counts generation changes and keeps what the world looked like at the last one.
class GenerationCounter : public RunObserver {
 public:
  void GenerationChanged(const World& world) override {
    ++changes;
    size_at_change = world.Settings.PopulationSize;
    state_at_change = RandomState();
  }
  int changes = 0;
  int32_t size_at_change = 0;
  uint32_t state_at_change = 0;
};

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaults(TheWorld);
    TheWorld.Creatures = nullptr;
    TheWorld.Offspring = nullptr;
    TheWorld.ReturnToMenu = false;
    TheWorld.GenerationOver = false;
    TheWorld.TotalFitness = 0;
    SetRandomState(0);
    Keys().Clear();
    InstallBackend(&backend_);
    Screen().Reset();
    MarkHeap(mark_);
  }
  void TearDown() override {
    SetRunObserver(nullptr);
    InstallBackend(nullptr);
    Keys().Clear();
    ReleaseHeap(mark_);
  }

  // A creature of the given kind at rest at (x, y), with the template of its kind.
  static Creature* Make(int32_t kind, double x, double y) {
    const bool stranger = kind == kStranger;
    const CreatureTemplate& tmpl = stranger ? TheWorld.StrangerTemplate : TheWorld.NativeTemplate;
    Creature* c = Creature::InitWithGenome(TheWorld.StrangerGenome, tmpl, TheWorld.Settings);
    c->X = c->PrevX = x;
    c->Y = c->PrevY = y;
    c->VX = c->VY = 0;
    return c;
  }
  static void Watch(Creature& c, std::initializer_list<Creature*> neighbours) {
    int32_t j = 1;
    for (Creature* n : neighbours) c.Neighbours[j++] = n;
  }
  static CreatureArray& Slots() { return *TheWorld.Creatures; }
  static int32_t Size() { return TheWorld.Settings.PopulationSize; }

  HeadlessBackend backend_;
  HeapPosition mark_;
};
