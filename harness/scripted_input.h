#pragma once
// Plays a script in front of any backend: at each of the program's input calls the script
// player delivers its events first, and while it plays the person's keys and pointer are
// held off (the host's own controls still work). It also tells the player the program's
// phases, as the run's observer. The runner's script plays to the end of the run; a page's
// script hands the program over to the person once its events are all taken.

#include <functional>
#include <string>

#include "harness/run_end.h"
#include "harness/script_player.h"
#include "platform/backend.h"
#include "sim/run_observer.h"

// The end of a run as a script that hands the program over says it (HandOverEnder).
struct ScriptHandover {
  EndReason reason;
  std::string message;
};

// The ender of a player whose script hands over: its end, or a stall, is not the run's.
class HandOverEnder final : public RunEnder {
 public:
  [[noreturn]] void EndRun(EndReason reason, const std::string& message) override {
    throw ScriptHandover{reason, message};
  }
};

class ScriptedInput : public ForwardingBackend, public RunObserver {
 public:
  struct Hooks {
    // Runs first at every input call: where a runner that was asked to stop ends the run.
    std::function<void()> input_call;
    // Set: the script hands the program over to the person once its events are all taken,
    // or when its player (with a HandOverEnder) ends the run; told "" or why it ended.
    std::function<void(const std::string& why)> handed_over;
  };

  ScriptedInput(Backend& inner, ScriptPlayer& player, Hooks hooks = {});

  // The script still feeds the program.
  bool Plays() const { return plays_; }

  void BeforeKeyTest() override;
  void AfterKeyTest(bool found) override;
  void WaitForKey() override;
  void AfterKeyRead(uint8_t code) override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;
  // A session replayed in front: a runner asked to stop still stops, the host still runs.
  void ServeHost() override {
    InputCall();
    Inner().ServeHost();
  }

  void SetupScreenEntered() override;
  void SetupScreenLeft() override;
  void FrameBegins(int64_t frame) override;
  void FrameShown(int64_t frame, const World& world) override;

 private:
  // Begins an input call: whether the script plays, the person held off while it does.
  bool Playing();
  void InputCall() {
    if (hooks_.input_call) hooks_.input_call();
  }
  template <class Call>
  void Guard(Call call);
  void HandOver(const std::string& why);

  ScriptPlayer& player_;
  Hooks hooks_;
  bool plays_ = true;
  bool held_ = false;  // the backend behind was told that the script plays
};
