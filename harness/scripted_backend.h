#pragma once
// The headless backend with a script played in front of it: what the runner, the tests and
// the fuzzers drive the program with.

#include <functional>
#include <utility>

#include "harness/scripted_input.h"
#include "platform/headless/headless_backend.h"

namespace scripted_backend_detail {
// Built before the scripted input that forwards to it.
struct HeadlessPart {
  HeadlessBackend headless;
};
}  // namespace scripted_backend_detail

class ScriptedBackend : private scripted_backend_detail::HeadlessPart, public ScriptedInput {
 public:
  // `on_input_call`, if given, runs first at every input call: where a runner that was
  // asked to stop ends the run.
  explicit ScriptedBackend(ScriptPlayer& player, std::function<void()> on_input_call = {})
      : ScriptedInput(headless, player, {std::move(on_input_call), {}}) {}

  HeadlessBackend& Headless() { return headless; }
};
