/*
 * Turns a setup row's number into pixel positions, taking each character as 8 pixels wide.
 */
#include "ui/setup_screen_layout.h"

#include "ui/setting_rows.h"

namespace {
int16_t Short(int32_t v) {
  return static_cast<int16_t>(v);
}
}  // namespace

ValuePosition LabelPosition(int32_t row) {
  return {500, Short(kRowHeight * (row - 1))};
}

// marked_letter counts from 1, so letter 3 gives x 516.
ValuePosition MarkPosition(int32_t row) {
  return {Short(500 + 8 * (Row(row).marked_letter - 1)), Short(kRowHeight * (row - 1) + 1)};
}

ValuePosition ValueTextPosition(int32_t row) {
  return {540, Short(kRowHeight * row - 14)};
}

// Leaves 4 pixels on either side of the text: length 3 gives x 536 to 568.
BoxCorners ValueBox(int32_t row, int32_t length) {
  return {536, Short(kRowHeight * row - 18), Short(544 + 8 * length), Short(kRowHeight * row - 4)};
}
