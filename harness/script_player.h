#pragma once
// Delivers the script's events into the keyboard buffer and the mouse driver, one at a
// time, only when the program is idle, block by block as the gates open.
//
// The program is idle at a key read that finds the buffer empty, and at a key test or
// pointer read that follows an input call which brought nothing new. An event is given
// only when every event before it has been taken: a key when all its codes are read, a
// hold or click when a pointer read has seen it; a release and a screenshot at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/run_end.h"
#include "harness/script.h"
#include "platform/mouse_driver.h"

class ScriptPlayer {
 public:
  // Idle calls in a row, outside the frame loop, after which the program is taken to be
  // stuck. Nothing changes between such calls, so any bound well above a handful is safe.
  static constexpr int64_t kDefaultStallLimit = 10000;

  ScriptPlayer(const Script& script, RunEnder& ender, int64_t stall_limit = kDefaultStallLimit);

  // Phases of the program.
  void SetupEntered();
  void SetupLeft();
  void FrameBegins(int64_t frame);
  void FrameLoopEnded();

  // Input calls of the program.
  void BeforeKeyTest();
  void AfterKeyTest(bool found);
  void WaitForKey();
  void AfterKeyRead();
  void BeforePointerRead();
  void AfterPointerRead(const MouseState& state);

  // False when no screenshot of the script can be taken while the picture of frame
  // `frame` (the frame that began last) is on view: from that frame's end until the next
  // frame shows its page. A screenshot waits for its block's gate, blocks open in order,
  // and a setup block opens only at a setup screen, which draws its own page before it
  // reads input; so frame N may be left undrawn while the next screenshot's block opens at
  // frame N + 2 or later, or at a setup screen, or no screenshot is left.
  bool CaptureMayCome(int64_t frame) const;

  // Every event has been delivered.
  bool Exhausted() const { return block_ >= script_.blocks.size(); }
  // No event can come until the frame loop ends: every event has been delivered, or the
  // next one waits for a setup screen.
  bool NothingMoreInTheFrames() const {
    return Exhausted() || script_.blocks[block_].gate == GateKind::kSetup;
  }
  // Every event has been delivered and taken (a key read, a click seen by a read).
  bool AllTaken() const { return Exhausted() && pending_ == Pending::kNone; }
  // 0 before the first.
  int32_t LastLineDelivered() const { return last_line_; }

 private:
  enum class Phase { kBetween, kSetup, kFrames };
  enum class Pending { kNone, kKey, kPointer };
  struct Progress {
    bool event = false;       // a key or pointer event was delivered
    bool screenshot = false;  // a screenshot was taken
  };

  void IdleCall();
  Progress Deliver();
  void Apply(const ScriptEvent& event);
  void TakeScreenshot(const ScriptEvent& event);
  void Advance();
  void OpenIfGateAllows();
  void EndIfScriptRanOut();
  [[noreturn]] void Stall();

  const Script& script_;
  RunEnder& ender_;
  // For each block: the frame gate of the first block from it on that holds a screenshot,
  // when no setup block comes first; kNever otherwise. One more entry for the end.
  static constexpr int64_t kNever = INT64_MAX;
  std::vector<int64_t> next_capture_gate_;
  std::vector<size_t> last_screenshot_;  // per block: 1 + index of its last screenshot, or 0
  int64_t stall_limit_;

  Phase phase_ = Phase::kBetween;
  size_t block_ = 0;  // current block
  size_t next_ = 0;   // next event in it
  bool open_ = false;
  int64_t frame_ = 0;  // the frame that began last

  Pending pending_ = Pending::kNone;
  bool brought_nothing_ = true;  // the program's first input call counts as idle
  std::optional<MouseState> last_pointer_;
  int64_t idle_run_ = 0;
  int32_t last_line_ = 0;
};
