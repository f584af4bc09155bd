#include "harness/scripted_input.h"

#include <utility>

#include "platform/keyboard.h"
#include "sim/world.h"

ScriptedInput::ScriptedInput(Backend& inner, ScriptPlayer& player, Hooks hooks)
    : ForwardingBackend(inner), player_(player), hooks_(std::move(hooks)) {
  // A script that hands over and has nothing to give leaves the program to the person.
  if (hooks_.handed_over) plays_ = !player_.AllTaken();
}

bool ScriptedInput::Playing() {
  if (plays_ != held_) {
    held_ = plays_;
    Inner().SetScriptPlays(plays_);
  }
  return plays_;
}

template <class Call>
void ScriptedInput::Guard(Call call) {
  if (!hooks_.handed_over) {
    call();
    return;
  }
  try {
    call();
  } catch (const ScriptHandover& handover) {
    HandOver(handover.reason == EndReason::kScript ? "" : handover.message);
    return;
  }
  // Every event taken, the last key read: from now on the person's input counts.
  if (player_.AllTaken()) HandOver("");
}

void ScriptedInput::HandOver(const std::string& why) {
  plays_ = false;
  hooks_.handed_over(why);
}

// The script's events come before the backend's own work at a call that may bring input,
// and after it at a call that reports what the program took.

void ScriptedInput::BeforeKeyTest() {
  InputCall();
  if (Playing()) Guard([this] { player_.BeforeKeyTest(); });
  Inner().BeforeKeyTest();
}

void ScriptedInput::AfterKeyTest(bool found) {
  InputCall();
  if (Playing()) Guard([this, found] { player_.AfterKeyTest(found); });
  Inner().AfterKeyTest(found);
}

void ScriptedInput::WaitForKey() {
  InputCall();
  // The script gives the key, or ends (it cannot, and hands the program over).
  while (Playing()) {
    Guard([this] { player_.WaitForKey(); });
    if (Keys().Available()) return;
  }
  Inner().WaitForKey();
}

void ScriptedInput::AfterKeyRead(uint8_t code) {
  InputCall();
  Inner().AfterKeyRead(code);
  if (Playing()) Guard([this] { player_.AfterKeyRead(); });
}

void ScriptedInput::BeforePointerRead() {
  InputCall();
  if (Playing()) Guard([this] { player_.BeforePointerRead(); });
  Inner().BeforePointerRead();
}

void ScriptedInput::AfterPointerRead(const MouseState& state) {
  InputCall();
  Inner().AfterPointerRead(state);
  if (Playing()) Guard([this, &state] { player_.AfterPointerRead(state); });
}

void ScriptedInput::SetupScreenEntered() {
  if (plays_) player_.SetupEntered();
}

void ScriptedInput::SetupScreenLeft() {
  if (plays_) player_.SetupLeft();
}

void ScriptedInput::FrameBegins(int64_t frame) {
  if (plays_) player_.FrameBegins(frame);
}

void ScriptedInput::FrameShown(int64_t, const World& world) {
  // ESC was read in this frame: the loop ends with it, and what the script holds after
  // the ESC waits for the next run.
  if (plays_ && world.ReturnToMenu) player_.FrameLoopEnded();
}
