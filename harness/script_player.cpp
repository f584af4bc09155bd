#include "harness/script_player.h"

#include <cstdlib>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/png/png_writer.h"
#include "platform/quoted_path.h"

namespace {
bool SameState(const MouseState& a, const MouseState& b) {
  return a.buttons == b.buttons && a.x == b.x && a.y == b.y;
}
}  // namespace

ScriptPlayer::ScriptPlayer(const Script& script, RunEnder& ender, int64_t stall_limit)
    : script_(script), ender_(ender), stall_limit_(stall_limit) {
  const size_t count = script.blocks.size();
  next_capture_gate_.assign(count + 1, kNever);
  last_screenshot_.assign(count, 0);
  for (size_t b = count; b-- > 0;) {
    const ScriptBlock& block = script.blocks[b];
    const auto events = script.EventsOf(block);
    for (size_t e = 0; e < events.size(); ++e) {
      if (events[e].kind == EventKind::kScreenshot) last_screenshot_[b] = e + 1;
    }
    if (block.gate == GateKind::kSetup) continue;  // stays kNever
    next_capture_gate_[b] = last_screenshot_[b] > 0 ? block.frame : next_capture_gate_[b + 1];
  }
}

bool ScriptPlayer::CaptureMayCome(int64_t frame) const {
  if (Exhausted()) return false;
  const ScriptBlock& block = script_.blocks[block_];
  if (block.gate == GateKind::kSetup) return false;  // nothing is given during the frames
  // The block under way still holds a screenshot: it opens at its gate, or has opened.
  const int64_t gate =
      last_screenshot_[block_] > next_ ? block.frame : next_capture_gate_[block_ + 1];
  // A screenshot of frame N's picture is taken at frame N's pointer read or at frame
  // N + 1's key test, so only a gate up to N + 1 can let one through.
  return gate != kNever && gate <= frame + 1;
}

void ScriptPlayer::SetupEntered() {
  phase_ = Phase::kSetup;
  idle_run_ = 0;
  OpenIfGateAllows();
}

void ScriptPlayer::SetupLeft() {
  // Until the next phase the program empties the keyboard buffer: nothing is given then.
  phase_ = Phase::kBetween;
  open_ = false;
  idle_run_ = 0;
}

void ScriptPlayer::FrameBegins(int64_t frame) {
  phase_ = Phase::kFrames;
  frame_ = frame;
  idle_run_ = 0;
  OpenIfGateAllows();
}

void ScriptPlayer::FrameLoopEnded() {
  phase_ = Phase::kBetween;
  open_ = false;
  idle_run_ = 0;
}

void ScriptPlayer::OpenIfGateAllows() {
  if (open_ || Exhausted()) return;
  const ScriptBlock& block = script_.blocks[block_];
  if (block.gate == GateKind::kSetup) {
    open_ = phase_ == Phase::kSetup;
  } else {
    open_ = phase_ == Phase::kFrames && frame_ >= block.frame;
  }
}

void ScriptPlayer::Advance() {
  ++block_;
  next_ = 0;
  open_ = false;  // the next block waits for its own gate
}

ScriptPlayer::Progress ScriptPlayer::Deliver() {
  Progress progress;
  while (open_ && pending_ == Pending::kNone) {
    const ScriptBlock& block = script_.blocks[block_];
    const ScriptEvent& event = script_.events[block.first + next_];
    const bool screenshot = event.kind == EventKind::kScreenshot;
    if (!screenshot && progress.event) break;  // one event a call, screenshots aside
    last_line_ = event.line;
    if (++next_ == block.count) Advance();
    if (screenshot) {
      TakeScreenshot(event);
      progress.screenshot = true;
    } else {
      Apply(event);
      progress.event = true;
    }
  }
  return progress;
}

void ScriptPlayer::Apply(const ScriptEvent& event) {
  MouseDriver& driver = TheMouseDriver();
  switch (event.kind) {
    case EventKind::kKey:
      if (event.form == KeyForm::kExtended) {
        Keys().PushExtended(event.code);
      } else if (event.form == KeyForm::kCode) {
        Keys().PushCode(event.code);
      } else {
        Keys().PushChar(event.code);
      }
      pending_ = Pending::kKey;
      return;
    case EventKind::kClick:
      driver.HostMoveTo(event.x, event.y);
      // A button already held stays held; the read sees it down either way.
      if ((driver.HeldButtons() & event.buttons) == 0) {
        driver.HostButtonDown(event.buttons);
        driver.HostButtonUp(event.buttons);  // latched: down for exactly one read
      }
      break;
    case EventKind::kHold:
      driver.HostMoveTo(event.x, event.y);
      for (const uint16_t bit : {kLeftButtonBit, kRightButtonBit, kMiddleButtonBit}) {
        const bool wanted = (event.buttons & bit) != 0;
        const bool held = (driver.HeldButtons() & bit) != 0;
        if (wanted && !held) driver.HostButtonDown(bit);
        if (!wanted && held) driver.HostButtonUp(bit);
      }
      break;
    case EventKind::kRelease:
      driver.HostAllButtonsUp();
      return;
    case EventKind::kScreenshot:
      return;
  }
  // Without a driver no read will ever see the pointer: like a mouse that is not plugged
  // in, its events pass without effect.
  pending_ = driver.Present() ? Pending::kPointer : Pending::kNone;
}

void ScriptPlayer::TakeScreenshot(const ScriptEvent& event) {
  const std::string& path = script_.PathOf(event);
  const Status written = WritePagePng(path, Screen().Page(Screen().ShownPage()));
  if (!written) {
    ender_.EndRun(EndReason::kError,
                  "screenshot: cannot write '" + PrintablePath(path) + "': " + written.Message());
  }
}

void ScriptPlayer::IdleCall() {
  const Progress progress = Deliver();
  if (phase_ == Phase::kFrames) return;  // the frames go on whatever the script holds
  if (progress.event) {
    idle_run_ = 0;
    return;
  }
  if (phase_ == Phase::kSetup) EndIfScriptRanOut();
  if (progress.screenshot) {
    idle_run_ = 0;
    return;
  }
  if (++idle_run_ >= stall_limit_) Stall();
}

void ScriptPlayer::EndIfScriptRanOut() {
  if (Exhausted() && pending_ == Pending::kNone) ender_.EndRun(EndReason::kScript, "");
}

void ScriptPlayer::Stall() {
  std::string message = "stall: the program waits for input that the script cannot give; ";
  if (last_line_ == 0) {
    message += "no script line was delivered";
  } else {
    message += "last line delivered: script:" + std::to_string(last_line_) + ": " +
               script_.Excerpt(last_line_);
  }
  ender_.EndRun(EndReason::kStall, message);
  std::abort();  // EndRun never returns
}

void ScriptPlayer::BeforeKeyTest() {
  if (brought_nothing_) {
    IdleCall();
  } else {
    idle_run_ = 0;
  }
}

void ScriptPlayer::AfterKeyTest(bool found) {
  brought_nothing_ = !found;
}

void ScriptPlayer::WaitForKey() {
  idle_run_ = 0;
  while (!Keys().Available()) {
    const Progress progress = Deliver();
    if (progress.event || progress.screenshot) continue;
    if (phase_ == Phase::kSetup) EndIfScriptRanOut();
    Stall();
  }
}

void ScriptPlayer::AfterKeyRead() {
  brought_nothing_ = false;
  if (pending_ == Pending::kKey && Keys().CodesWaiting() == 0) pending_ = Pending::kNone;
}

void ScriptPlayer::BeforePointerRead() {
  if (brought_nothing_) {
    IdleCall();
  } else {
    idle_run_ = 0;
  }
}

void ScriptPlayer::AfterPointerRead(const MouseState& state) {
  brought_nothing_ = last_pointer_.has_value() && SameState(*last_pointer_, state);
  last_pointer_ = state;
  if (pending_ == Pending::kPointer) pending_ = Pending::kNone;
}
