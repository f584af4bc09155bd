/*
 * Maps a pointer height or key code to a choice by running through all the tests and letting the
 * last match win.
 */
#include "ui/choice.h"

#include "platform/keyboard.h"
#include "ui/setting_rows.h"
#include "ui/setup_screen_layout.h"

int32_t ChoiceFromPointer(int16_t y) {
  int32_t choice = kChoiceNone;
  for (int32_t i = 1; i <= kRowCount; ++i) {
    // The lower bound counts and the upper does not: y equal to kRowHeight is row 2, not row 1.
    if (kRowHeight * (i - 1) <= y && y < kRowHeight * i) choice = i;
  }
  if (y >= kStartBox.y1 && y <= kStartBox.y2) choice = kChoiceStart;
  if (y >= kExitBox.y1 && y <= kExitBox.y2) choice = kChoiceExit;
  return choice;
}

int32_t ChoiceFromKey(uint8_t code, int32_t choice) {
  const uint8_t ch = UpperCase(code);
  if (ch == 'S') {
    choice = kChoiceStart;
  } else if (ch == keycode::kEsc) {
    choice = kChoiceExit;
  }
  for (int32_t i = 1; i <= kRowCount; ++i) {
    if (ch == static_cast<uint8_t>(kHotKeys[i - 1])) choice = i;
  }
  return choice;
}
