#pragma once
// A headless platform for the shell tests: the virtual clock and display of the headless
// backend, hooks on the pointer reads, and a clean keyboard, mouse and heap per test.

#include <gtest/gtest.h>

#include <functional>

#include "app/application.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "sim/run_observer.h"

class ShellBackend : public HeadlessBackend {
 public:
  // A choice loop polls without pause; a test whose keys went astray must end, not hang.
  static constexpr int kKeyTestLimit = 100000;
  // Likewise a pacing wait that never ends (a whole virtual day of ticks is far beyond it).
  static constexpr int kClockPollLimit = 1000000;

  void BeforeKeyTest() override {
    HeadlessBackend::BeforeKeyTest();
    if (++key_tests > kKeyTestLimit) throw ProgramExit{98};
  }
  uint32_t ClockTicks() override {
    if (++clock_polls > kClockPollLimit) throw ProgramExit{97};
    return HeadlessBackend::ClockTicks();
  }
  void BeforePointerRead() override {
    HeadlessBackend::BeforePointerRead();
    ++pointer_reads;
    if (on_pointer_read) on_pointer_read(pointer_reads);
  }

  int key_tests = 0;
  int clock_polls = 0;
  int pointer_reads = 0;
  std::function<void(int read)> on_pointer_read;
};

class ShellTest : public ::testing::Test {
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

  ShellBackend backend_;
  HeapPosition base_;
};
