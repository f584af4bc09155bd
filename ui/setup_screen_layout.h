#pragma once
// Where the page's parts lie, in page pixels: the field left of the divider, the panel
// right of it, and on the setup screen each row's parts and the two choices' boxes.

#include <cstdint>

// The white line from top to bottom between the field and the panel.
inline constexpr int16_t kDividerX = 476;

// The pointer stays in the panel: x from 480 to 640, y from 0 to 350.
inline constexpr int16_t kPointerMinX = 480, kPointerMaxX = 640;
inline constexpr int16_t kPointerMinY = 0, kPointerMaxY = 350;
// Where it appears at start-up.
inline constexpr int16_t kPointerStartX = 560, kPointerStartY = 170;

// Row i (from 1) of the setup screen is the band of heights from kRowHeight * (i - 1) up
// to below kRowHeight * i: its parts lie in it, and a button pressed in it chooses it.
inline constexpr int16_t kRowHeight = 28;

struct ValuePosition {
  int16_t x;
  int16_t y;
};

struct BoxCorners {
  int16_t x1, y1, x2, y2;
};

// START EVOLUTION and ESC = EXIT PROGRAM: a text in a box. A button pressed at a height
// from a box's top to its bottom chooses it, wherever the pointer is across.
inline constexpr BoxCorners kStartBox{496, 256, 624, 270};
inline constexpr ValuePosition kStartText{500, 260};
inline constexpr BoxCorners kExitBox{486, 286, 638, 300};
inline constexpr ValuePosition kExitText{490, 290};

// Top-left of row i's label.
ValuePosition LabelPosition(int32_t row);
// Top-left of the "_" drawn under the row's marked letter, one pixel below the label's top.
ValuePosition MarkPosition(int32_t row);
// Top-left of the row's value text.
ValuePosition ValueTextPosition(int32_t row);
// The box around a value text of `length` characters.
BoxCorners ValueBox(int32_t row, int32_t length);
