#pragma once
// Where the setup screen puts each row's parts, in page pixels.

#include <cstdint>

struct ValuePosition {
  int16_t x;
  int16_t y;
};

struct BoxCorners {
  int16_t x1, y1, x2, y2;
};

// Top-left of row i's label.
ValuePosition LabelPosition(int32_t row);
// Top-left of the "_" drawn under the row's marked letter, one pixel below the label's top.
ValuePosition MarkPosition(int32_t row);
// Top-left of the row's value text.
ValuePosition ValueTextPosition(int32_t row);
// The box around a value text of `length` characters.
BoxCorners ValueBox(int32_t row, int32_t length);
