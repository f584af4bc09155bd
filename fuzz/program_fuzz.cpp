// The whole program driven by bytes: keys, pointer moves, clicks, holds and waits for a
// frame or a setup screen, delivered by the headless runner's script player, with the
// world's invariants checked after every frame.
//
// Built for speed, since what it finds grows with the inputs it runs: no frame's picture
// is drawn (nobody looks at it; the platform core leaves the raster work out and keeps
// what the program computes while drawing), a run's frames end soon after the input's
// last event, and a stall is taken after a few idle calls instead of thousands. Inputs
// may be long, for sessions of several runs and many keys; every input starts from the
// program's whole initial state, so what it finds reproduces from the input alone.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "harness/run_end.h"
#include "harness/script.h"
#include "harness/script_player.h"
#include "harness/scripted_backend.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

// Frames of one input in all (the raster work left out, a frame costs only the
// simulation), and frames after the last event was delivered: enough for the last key's
// second code and its effect to be shown, since a longer wait adds no new input.
constexpr int64_t kMaxFrames = 2000;
constexpr int64_t kFramesAfterTheLastEvent = 3;
// Idle calls in a row at a setup screen after which the program is taken to be stuck.
constexpr int64_t kStallLimit = 40;
// Two bytes an event: sessions of a few thousand events, several runs and many keys.
constexpr size_t kMaxInput = 16384;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The fuzzer's bytes read as a script, two bytes an event (a few take a third), for the
// runner's script player to deliver by its rules.
class ByteScript {
 public:
  ByteScript(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  Script Read() {
    while (at_ < size_) {
      const uint8_t op = Next();
      const uint8_t arg = Next();
      switch (op % 8) {
        case 0:
          AddKey(KeyForm::kChar, static_cast<uint8_t>(32 + arg % 95));
          break;
        case 1: {
          static constexpr uint8_t kSpecial[] = {
              keycode::kEnter, keycode::kEsc, keycode::kBackspace, ' ', keycode::kTab, 0};
          AddKey(KeyForm::kChar, kSpecial[arg % sizeof kSpecial]);
          break;
        }
        case 2: {
          static constexpr uint8_t kExtended[] = {keycode::kLeft, keycode::kRight,  keycode::kUp,
                                                  keycode::kDown, keycode::kDelete, keycode::kHome,
                                                  keycode::kEnd,  keycode::kInsert, keycode::kF1};
          AddKey(KeyForm::kExtended, kExtended[arg % sizeof kExtended]);
          break;
        }
        case 3:  // a move, the buttons held as they are
          x_ = 480 + arg * 161 / 256;
          y_ = Next() * 351 / 256;
          AddPointer(EventKind::kHold, held_);
          break;
        case 4:
          AddPointer(EventKind::kClick, static_cast<uint16_t>(1u << (arg % 3)));
          break;
        case 5:
          if (arg & 1) {
            held_ = static_cast<uint16_t>(held_ | 1u << (arg % 3));
            AddPointer(EventKind::kHold, held_);
          } else {
            held_ = 0;
            Add(EventKind::kRelease);
          }
          break;
        case 6:  // wait: for a later frame, or for the next setup screen
          if (arg % 4 == 0) {
            script_.AddGate(GateKind::kSetup);
          } else {
            // A few frames at a time: frames without input cost the most and show the
            // least, and a longer wait is a few of these in a row.
            frame_ += arg % 16;
            script_.AddGate(GateKind::kFrame, frame_);
          }
          break;
        default: {
          static constexpr uint8_t kUseful[] = {'S', ' ', 'A', 'B', 'p', 'n', 'u', 'm', '.', '-'};
          AddKey(KeyForm::kChar, kUseful[arg % sizeof kUseful]);
          break;
        }
      }
    }
    script_.Close();
    return std::move(script_);
  }

 private:
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

  ScriptEvent Make(EventKind kind) {
    ScriptEvent event;
    event.kind = kind;
    event.line = ++line_;
    return event;
  }
  void Add(EventKind kind) { script_.AddEvent(Make(kind)); }
  void AddKey(KeyForm form, uint8_t code) {
    ScriptEvent event = Make(EventKind::kKey);
    event.form = form;
    event.code = code;
    script_.AddEvent(event);
  }
  void AddPointer(EventKind kind, uint16_t buttons) {
    ScriptEvent event = Make(kind);
    event.buttons = static_cast<uint8_t>(buttons);
    event.x = static_cast<int16_t>(x_);
    event.y = static_cast<int16_t>(y_);
    script_.AddEvent(event);
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  Script script_;
  int32_t line_ = 0;
  int64_t frame_ = 0;
  int32_t x_ = 560, y_ = 170;
  uint16_t held_ = 0;  // the buttons the script holds down
};

// A run ends when the script runs out at a setup screen, or when the program waits for
// input that the script cannot give (a click while the editor waits for a key).
class FuzzEnder : public RunEnder {
 public:
  [[noreturn]] void EndRun(EndReason, const std::string&) override { throw ProgramExit{0}; }
};

bool InRange(double v, double lo, double hi) {
  return v >= lo && v <= hi;
}

// Passes the program's phases to the player, checks the world after every frame, and ends
// the input's frames soon after its last event.
class InvariantCheck : public RunObserver {
 public:
  explicit InvariantCheck(ScriptPlayer& player) : player_(player) {}

  void SetupScreenEntered() override { player_.SetupEntered(); }
  void SetupScreenLeft() override { player_.SetupLeft(); }
  void FrameBegins(int64_t frame) override { player_.FrameBegins(frame); }
  void FrameShown(int64_t frame, const World& world) override {
    if (world.ReturnToMenu) player_.FrameLoopEnded();
    Check(world);
    if (frame >= kMaxFrames) throw ProgramExit{0};
    if (!player_.NothingMoreInTheFrames()) {
      frames_after_the_end_ = 0;
      return;
    }
    // The run goes on without input: a few frames show the last key's effect, then the
    // input ends here if nothing is left, or the run is left with ESC for the next setup.
    if (++frames_after_the_end_ <= kFramesAfterTheLastEvent) return;
    if (player_.Exhausted()) throw ProgramExit{0};
    Keys().PushChar(keycode::kEsc);
    frames_after_the_end_ = -kFramesAfterTheLastEvent;
  }

 private:
  // The world's invariants. The checks are left out of the sanitizers: what they read the
  // program has just read under them, and checked they would cost more than the frame.
  __attribute__((no_sanitize("address", "undefined"))) void Check(const World& world) {
    const Settings& s = world.Settings;
    const int32_t n = s.PopulationSize;
    if (n < 2 || n > kMaxPopulation) Broken("population size");
    if (TheApplication.Page != 0 && TheApplication.Page != 1) Broken("page");
    if (s.NeighbourCount < 1 || s.NeighbourCount > 10) Broken("neighbour count");
    if (!InRange(s.EnergyFactor, -100000, 100000) || !InRange(s.SafetyFactor, -100000, 100000) ||
        !InRange(s.SurvivorsPercent, 0, 1) || !InRange(s.MutationFactor, 0, 1) ||
        !InRange(s.MaxEnergyDose, -100000, 100000) || !InRange(s.MaxSafetyDose, -100000, 100000))
      Broken("setting range");
    // The population's members in a small hash table, so each neighbour is looked up at
    // once.
    for (int32_t i = 1; i <= n; ++i) Insert((*world.Creatures)[i]);
    bool stranger_seen = false;
    for (int32_t i = 1; i <= n; ++i) {
      const Creature* c = (*world.Creatures)[i];
      if (c->Kind == kStranger) stranger_seen = true;
      if (c->Kind == kNative && stranger_seen) Broken("a native above a stranger");
      if (!InRange(c->X, 0, s.FieldWidth - 1) || !InRange(c->Y, 0, s.FieldHeight - 1))
        Broken("position outside the field");
      for (int32_t j = 1; j <= s.NeighbourCount; ++j) {
        if (!Contains(c->Neighbours[j])) Broken("neighbour outside the population");
      }
    }
    for (const size_t slot : used_) members_[slot] = nullptr;
    used_.clear();
  }

  static size_t SlotOf(const Creature* c) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(c) >> 4) * 0x9E3779B97F4A7C15u >>
                               (64 - kTableBits));
  }
  __attribute__((no_sanitize("address", "undefined"))) void Insert(const Creature* c) {
    size_t slot = SlotOf(c);
    while (members_[slot] != nullptr && members_[slot] != c) slot = (slot + 1) % kTableSize;
    if (members_[slot] == nullptr) used_.push_back(slot);
    members_[slot] = c;
  }
  __attribute__((no_sanitize("address", "undefined"))) bool Contains(const Creature* c) const {
    for (size_t slot = SlotOf(c); members_[slot] != nullptr; slot = (slot + 1) % kTableSize) {
      if (members_[slot] == c) return true;
    }
    return false;
  }

  static constexpr int kTableBits = 12;  // well above twice the largest population
  static constexpr size_t kTableSize = size_t{1} << kTableBits;
  ScriptPlayer& player_;
  std::array<const Creature*, kTableSize> members_{};
  std::vector<size_t> used_;
  int64_t frames_after_the_end_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // Every input starts from the program's whole initial state: random source, arena,
  // keyboard buffer, mouse driver, frame count and world (the pages are cleared by the
  // program's own start).
  SetRandomState(0);
  Keys().Clear();
  TheMouseDriver() = MouseDriver{};
  TheApplication = Application{};
  TheWorld = World{};
  ReleaseHeap(HeapPosition{0});

  const Script script = ByteScript(data, size).Read();
  FuzzEnder ender;
  ScriptPlayer player(script, ender, kStallLimit);
  ScriptedBackend backend(player);
  // Nobody looks at a frame here: every picture is left undrawn.
  backend.Headless().SetPictureQuery([] { return false; });
  InvariantCheck check(player);
  InstallBackend(&backend);
  SetRunObserver(&check);
  RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  return 0;
}
