#pragma once
// A headless platform for the shell tests: the virtual clock and display of the headless
// backend, the runner's script player on the input calls, hooks on the pointer reads, and
// a clean keyboard, mouse and heap per test.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "app/application.h"
#include "harness/run_end.h"
#include "harness/script.h"
#include "harness/script_player.h"
#include "harness/scripted_backend.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "sim/run_observer.h"

class ShellBackend : public ScriptedBackend {
 public:
  using ScriptedBackend::ScriptedBackend;

  // A choice loop polls without pause; a test whose keys went astray must end, not hang.
  static constexpr int kKeyTestLimit = 100000;
  // Likewise a pacing wait that never ends (a whole virtual day of ticks is far beyond it).
  static constexpr int kClockPollLimit = 1000000;

  void BeforeKeyTest() override {
    ScriptedBackend::BeforeKeyTest();
    if (++key_tests > kKeyTestLimit) throw ProgramExit{98};
  }
  uint32_t ClockTicks() override {
    if (++clock_polls > kClockPollLimit) throw ProgramExit{97};
    return ScriptedBackend::ClockTicks();
  }
  void BeforePointerRead() override {
    ScriptedBackend::BeforePointerRead();
    ++pointer_reads;
    if (on_pointer_read) on_pointer_read(pointer_reads);
  }

  int key_tests = 0;
  int clock_polls = 0;
  int pointer_reads = 0;
  std::function<void(int read)> on_pointer_read;
};

class ShellTest : public ::testing::Test, public RunEnder {
 protected:
  void SetUp() override {
    TheApplication = Application{};
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
    InstallBackend(&backend_);
    MarkHeap(base_);
  }
  void TearDown() override {
    SetRunObserver(nullptr);
    InstallBackend(nullptr);
    ReleaseHeap(base_);
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
  }

  // The script the player delivers, in the runner's language; the phases reach the
  // player through the test's run observer.
  void Play(const std::string& text) {
    std::istringstream in(text);
    ScriptError error;
    ASSERT_TRUE(ParseScript(in, script_, error)) << error.line << ": " << error.message;
  }

  // The script ran out at a setup screen (exit code 0), or the program stalled (3).
  [[noreturn]] void EndRun(EndReason reason, const std::string& message) override {
    if (reason != EndReason::kScript) ADD_FAILURE() << EndReasonName(reason) << ": " << message;
    throw ProgramExit{reason == EndReason::kScript ? 0 : 3};
  }

  Script script_;
  ScriptPlayer player_{script_, *this};
  ShellBackend backend_{player_};
  HeapPosition base_;
};
