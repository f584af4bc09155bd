#pragma once
// How a person's pointer buttons reach the mouse driver. The driver keeps a press until the
// program's next pointer read (so a quick click between two reads counts); a press made
// while the program was not watching the pointer, such as a click into the value editor,
// would then act much later. So a press counts only while the program watches the pointer:
// from its pointer reads until it waits for a key. And, as desktop programs do, the press
// that gives the window the focus is not delivered.

#include <cstdint>

#include "platform/mouse_driver.h"

class PointerFeed {
 public:
  // Presses within this time after the window gained the focus gave it the focus.
  static constexpr int64_t kFocusClickNs = 250'000'000;

  // The program is about to read the pointer: presses from now on count.
  void ProgramReadsPointer() { watched_ = true; }
  // The program waits for a key and does not look at the pointer: earlier presses and
  // presses until its next pointer read do not count; held buttons still show as held.
  void ProgramWaitsForKey(MouseDriver& driver) {
    watched_ = false;
    driver.HostForgetPresses();
  }
  void FocusGained(int64_t now_ns) {
    focus_ns_ = now_ns;
    focus_click_possible_ = true;
  }
  void FocusLost(MouseDriver& driver) {
    // A button released elsewhere must not stay held.
    driver.HostAllButtonsUp();
  }
  // Returns whether the press reached the driver (held, and latched if watched).
  bool Press(MouseDriver& driver, uint16_t bit, int64_t now_ns);
  void Release(MouseDriver& driver, uint16_t bit) { driver.HostButtonUp(bit); }

 private:
  bool watched_ = true;
  bool focus_click_possible_ = false;
  int64_t focus_ns_ = 0;
};
