#pragma once
// The headless backend with the script player behind its input hooks.

#include "platform/headless/headless_backend.h"
#include "tools/script_player.h"

class ScriptedBackend : public HeadlessBackend {
 public:
  explicit ScriptedBackend(ScriptPlayer& player) : player_(player) {}

  void BeforeKeyTest() override;
  void AfterKeyTest(bool found) override;
  void WaitForKey() override;
  void AfterKeyRead(uint8_t code) override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;

 private:
  ScriptPlayer& player_;
};
