// The whole program driven by bytes: keys, pointer moves, clicks, holds and frame gaps,
// delivered through the headless backend, with the world's invariants checked after
// every frame.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

constexpr int64_t kMaxFrames = 400;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Input decoded from the fuzzer's bytes, given out one event per idle input call.
class ByteBackend : public HeadlessBackend {
 public:
  ByteBackend(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  void BeforeKeyTest() override {
    HeadlessBackend::BeforeKeyTest();
    Deliver();
  }
  void WaitForKey() override {
    HeadlessBackend::NoteInputCall();
    while (!Keys().Available()) {
      if (at_ >= size_) throw ProgramExit{0};  // nothing more to type: the run is over
      Deliver();
    }
  }
  void BeforePointerRead() override {
    HeadlessBackend::BeforePointerRead();
    Deliver();
  }

 private:
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

  void Deliver() {
    if (gap_ > 0) {
      --gap_;
      return;
    }
    if (at_ >= size_) {
      // Out of input: let go of every button so the program can leave its waits, and
      // end a run that would otherwise sit at the setup screen for ever.
      TheMouseDriver().HostAllButtonsUp();
      if (++calls_after_end_ > 20000) throw ProgramExit{0};
      return;
    }
    const uint8_t op = Next();
    const uint8_t arg = Next();
    MouseDriver& mouse = TheMouseDriver();
    switch (op % 8) {
      case 0:
        Keys().PushChar(static_cast<uint8_t>(32 + arg % 95));
        break;
      case 1: {
        static constexpr uint8_t kSpecial[] = {13, 27, 8, 32, 9, 0};
        Keys().PushChar(kSpecial[arg % sizeof kSpecial]);
        break;
      }
      case 2: {
        static constexpr uint8_t kExtended[] = {75, 77, 72, 80, 83, 71, 79, 82, 59};
        Keys().PushExtended(kExtended[arg % sizeof kExtended]);
        break;
      }
      case 3:
        mouse.HostMoveTo(480 + arg * 161 / 256, Next() * 351 / 256);
        break;
      case 4:
        mouse.HostButtonDown(static_cast<uint16_t>(1u << (arg % 3)));
        mouse.HostButtonUp(static_cast<uint16_t>(1u << (arg % 3)));
        break;
      case 5:
        if (arg & 1)
          mouse.HostButtonDown(static_cast<uint16_t>(1u << (arg % 3)));
        else
          mouse.HostAllButtonsUp();
        break;
      case 6:
        gap_ = arg % 64;
        break;
      default: {
        static constexpr uint8_t kUseful[] = {'S', ' ', 'A', 'B', 'p', 'n', 'u', 'm', '.', '-'};
        Keys().PushChar(kUseful[arg % sizeof kUseful]);
        break;
      }
    }
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  int gap_ = 0;
  int calls_after_end_ = 0;
};

bool InRange(double v, double lo, double hi) {
  return v >= lo && v <= hi;
}

class InvariantCheck : public RunObserver {
 public:
  void FrameShown(int64_t frame, const World& world) override {
    const Settings& s = world.Settings;
    const int32_t n = s.PopulationSize;
    if (n < 2 || n > kMaxPopulation) Broken("population size");
    if (TheApplication.Page != 0 && TheApplication.Page != 1) Broken("page");
    if (s.NeighbourCount < 1 || s.NeighbourCount > 10) Broken("neighbour count");
    if (!InRange(s.EnergyFactor, -100000, 100000) || !InRange(s.SafetyFactor, -100000, 100000) ||
        !InRange(s.SurvivorsPercent, 0, 1) || !InRange(s.MutationFactor, 0, 1) ||
        !InRange(s.MaxEnergyDose, -100000, 100000) || !InRange(s.MaxSafetyDose, -100000, 100000))
      Broken("setting range");
    bool stranger_seen = false;
    for (int32_t i = 1; i <= n; ++i) {
      const Creature* c = (*world.Creatures)[i];
      if (c->Kind == kStranger) stranger_seen = true;
      if (c->Kind == kNative && stranger_seen) Broken("a native above a stranger");
      if (!InRange(c->X, 0, s.FieldWidth - 1) || !InRange(c->Y, 0, s.FieldHeight - 1))
        Broken("position outside the field");
      for (int32_t j = 1; j <= s.NeighbourCount; ++j) {
        const Creature* other = c->Neighbours[j];
        bool inside = false;
        for (int32_t k = 1; k <= n && !inside; ++k) inside = (*world.Creatures)[k] == other;
        if (!inside) Broken("neighbour outside the population");
      }
    }
    if (frame >= kMaxFrames) throw ProgramExit{0};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // Every run starts from the program's own fresh state.
  SetRandomState(0);
  Keys().Clear();
  TheMouseDriver() = MouseDriver{};
  TheApplication = Application{};
  TheWorld = World{};
  ReleaseHeap(HeapPosition{0});

  ByteBackend backend(data, size);
  InvariantCheck check;
  InstallBackend(&backend);
  SetRunObserver(&check);
  RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  return 0;
}
