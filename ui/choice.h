#pragma once
// How the setup screen's choice loop maps a pointer height and a key code to a choice:
// 1..8 a row, 9 START EVOLUTION, 10 EXIT PROGRAM, 0 nothing.

#include <cstdint>

inline constexpr int32_t kChoiceNone = 0, kChoiceStart = 9, kChoiceExit = 10;

// A button is down with the pointer at height y; only the height counts.
int32_t ChoiceFromPointer(int16_t y);
// A key code was read (one code per pass; an extended key's 0 matches nothing); a key
// that matches nothing leaves `choice` as it was.
int32_t ChoiceFromKey(uint8_t code, int32_t choice);
