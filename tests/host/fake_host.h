#pragma once
// A host without a window for the tests of the host code: its clock moves only when the
// program sleeps (by the time it asks to sleep), and each sleep performs the test's next
// step, which may feed host events. When the steps have run out, the next sleep throws.

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/host/host_backend.h"

struct StepsRanOut {};

class FakeHost : public HostBackend {
 public:
  FakeHost() : HostBackend(0, 0) {}

  using HostBackend::OnButton;
  using HostBackend::OnFocus;
  using HostBackend::OnKeyDown;
  using HostBackend::OnKeyUp;
  using HostBackend::OnPointerMoved;
  using HostBackend::OnText;

  bool OpenDisplay() override {
    open_ = true;
    DisplayOpened(kNanosPerSecond / 70);
    return true;
  }
  void CloseDisplay() override { open_ = false; }
  void WaitForKey() override {
    in_key_wait = true;
    HostBackend::WaitForKey();
    in_key_wait = false;
  }

  // One step for each of the program's sleeps, in order.
  std::deque<std::function<void(FakeHost&)>> steps;
  int64_t now_ns = 0;
  int sleeps = 0;
  int last_timeout_ms = 0;  // of the last sleep; -1: until an event
  int pictures = 0;
  int pumps = 0;  // times the host was asked for its events outside a wait
  bool in_key_wait = false;
  bool there = true;
  std::string title;

  void Key(HostKey key) {
    HostKeyDown down;
    down.key = key;
    OnKeyDown(down);
    OnKeyUp();
  }
  void Type(std::string_view text) {
    for (char c : text) {
      HostKeyDown down;  // a key that types: its key-down gives nothing
      OnKeyDown(down);
      OnText(std::string(1, c));
      OnKeyUp();
    }
  }
  void Click(int x, int y) {
    OnPointerMoved(x, y);
    OnButton(kLeftButtonBit, true);
    OnButton(kLeftButtonBit, false);
  }

 private:
  int64_t SteadyNs() const override { return now_ns; }
  bool DisplayOpen() const override { return open_; }
  void PumpEvents() override { ++pumps; }
  void WaitEvents(int timeout_ms) override {
    ++sleeps;
    last_timeout_ms = timeout_ms;
    // A wait without a limit still lets a millisecond pass.
    now_ns += (timeout_ms > 0 ? timeout_ms : 1) * int64_t{1'000'000};
    if (steps.empty()) throw StepsRanOut{};
    auto step = std::move(steps.front());
    steps.pop_front();
    step(*this);
  }
  bool StillThere() override { return there; }
  void ShowPicture(const uint32_t* /*picture*/) override { ++pictures; }
  void ShowStatus(const RunStatus& status, const ControlState& controls, bool /*urgent*/) override {
    title = TitleText(status, controls);
  }

  bool open_ = false;
};
