#pragma once
// The headless backend. Provides:
// - no window: the pages are drawn in memory (or not at all, frame by frame, when a
//   picture query says nobody will see them);
// - a virtual clock that never sleeps: each tick test moves it on, so runs go as fast as
//   the machine allows and take the same course as at the program's pace;
// - input only from its caller, fed into Keys() and TheMouseDriver() (the runner's: by a
//   scripted input in front of it, harness/scripted_input.h);
// - chosen start-up faults (no driver, no display) for the tests of the start.

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/backend.h"
#include "platform/clock.h"

class HeadlessBackend : public Backend {
 public:
  bool RegisterDriver() override { return driver_available_; }
  bool OpenDisplay() override { return display_available_; }
  void CloseDisplay() override {}

  // Without a query every picture is drawn; with one, it decides each frame's picture
  // (a runner that knows when screenshots come, a fuzzer that takes none).
  bool PictureWanted() override { return !picture_query_ || picture_query_(); }
  void SetPictureQuery(std::function<bool()> query) { picture_query_ = std::move(query); }

  // Every input call is a platform call between two polls of the clock.
  void BeforeKeyTest() override { NoteInputCall(); }
  void AfterKeyTest(bool) override { NoteInputCall(); }
  // Nothing can ever arrive by itself: the program would wait for ever.
  void WaitForKey() override;
  void AfterKeyRead(uint8_t) override { NoteInputCall(); }
  void BeforePointerRead() override { NoteInputCall(); }
  void AfterPointerRead(const MouseState&) override { NoteInputCall(); }

  // The virtual clock stands still until the program polls it twice in a row with no
  // other platform call between: then it moves on by one tick, so a pacing wait ends
  // after exactly one tick and a headless run never sleeps. It restarts at midnight.
  uint32_t ClockTicks() override;
  // Alternates on every read, so a retrace wait returns after a few reads.
  bool RetraceBit() override;
  uint32_t PeekTicks() override { return ticks_; }

  void SetTicks(uint32_t ticks) { ticks_ = ticks % kTicksPerDay; }
  uint32_t Ticks() const { return ticks_; }
  void SetDriverAvailable(bool available) { driver_available_ = available; }
  void SetDisplayAvailable(bool available) { display_available_ = available; }

 private:
  void NoteInputCall() { last_call_was_clock_ = false; }

  uint32_t ticks_ = 0;
  bool last_call_was_clock_ = false;
  bool retrace_ = false;
  bool driver_available_ = true;
  bool display_available_ = true;
  std::function<bool()> picture_query_;
};
