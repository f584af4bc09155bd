#pragma once
// Replays a session: sits between the program and its backend and answers the program's
// input calls as the session says they were answered, checking every checkpoint on the
// way. At the session's end it hands the program back to the backend behind it (the person
// in a window, a further script headless), or ends the run.

#include <cstdint>
#include <functional>
#include <string>

#include "harness/session/elapsed_ticks.h"
#include "harness/session/session_file.h"
#include "platform/backend.h"
#include "sim/run_observer.h"

class SessionPlayer : public ForwardingBackend, public RunObserver {
 public:
  // The most input calls in a row that bring the program nothing (no key, no pointer
  // change, no frame, no run) on its way to the session's next line. A recording holds far
  // fewer: a window sleeps while its program spins, and the runner stalls after 10 000.
  // Beyond it the line cannot be delivered (its call lies where the program never gets in
  // any time), and the replay parts from the session.
  static constexpr int64_t kMostIdleCalls = int64_t{1} << 24;

  struct Hooks {
    // The replay parted from the session: `message` names the frame and what differs.
    // Must not return (it ends the program).
    std::function<void(const std::string& message)> mismatch;
    // The session's end was reached and checked. Returns whether the program goes on under
    // the backend behind (true) or has been ended (it need not return then).
    std::function<bool()> ended;
  };

  // `paced`: hold each input back until the clock reaches the moment it was recorded
  // (a window replays at the recorded pace; headless runs as fast as it can).
  // `most_idle_calls`: kMostIdleCalls but for a fuzzer, which wants its inputs short.
  SessionPlayer(Backend& inner, const Session& session, bool paced, Hooks hooks,
                int64_t most_idle_calls = kMostIdleCalls);

  // The session's end has been reached: everything now passes to the backend behind.
  bool HandedOver() const { return handed_over_; }

  bool OpenDisplay() override;
  void BeforeKeyTest() override;
  void AfterKeyTest(bool found) override;
  void WaitForKey() override;
  void AfterKeyRead(uint8_t code) override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;

  void SetupScreenEntered() override;
  void PopulationCreated(const World& world) override;
  void FrameShown(int64_t frame, const World& world) override;
  void ProgramEnded() override;

 private:
  // True when the session ends at the start of this call: checked and handed over.
  bool EndsHere();
  void Reached();
  void Check(const SessionCheckpoint& checkpoint, const StateDigest& now, const char* what);
  [[noreturn]] void Part(const std::string& message);
  void PaceTo(int64_t tick);
  int64_t Elapsed();
  void PushKeyIfDue();
  // At each input call the player answers: the host served, the calls without anything
  // delivered counted.
  void Answering();
  [[noreturn]] void Undeliverable();

  const Session& session_;
  bool paced_;
  Hooks hooks_;
  bool handed_over_ = false;

  int64_t calls_ = 0;
  int64_t frames_ = 0;
  bool in_run_ = false;
  size_t next_key_ = 0;
  bool key_in_buffer_ = false;
  size_t next_pointer_ = 0;
  MouseState pointer_;
  size_t next_start_ = 0;
  size_t next_frame_ = 0;
  int64_t most_idle_calls_;
  int64_t idle_calls_ = 0;

  ElapsedTicks elapsed_;
};
