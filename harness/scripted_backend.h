#pragma once
// The headless backend with the script player behind its input hooks.

#include <functional>
#include <utility>

#include "harness/script_player.h"
#include "platform/headless/headless_backend.h"

class ScriptedBackend : public HeadlessBackend {
 public:
  // `on_input_call`, if given, runs first at every input call: where a runner that was
  // asked to stop ends the run.
  explicit ScriptedBackend(ScriptPlayer& player, std::function<void()> on_input_call = {})
      : player_(player), on_input_call_(std::move(on_input_call)) {}

  void BeforeKeyTest() override;
  void AfterKeyTest(bool found) override;
  void WaitForKey() override;
  void AfterKeyRead(uint8_t code) override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;

 private:
  void InputCall() {
    NoteInputCall();
    if (on_input_call_) on_input_call_();
  }

  ScriptPlayer& player_;
  std::function<void()> on_input_call_;
};
