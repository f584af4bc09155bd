#pragma once
// The eight editable settings of the setup screen, rows 1 to 8 from the top.

#include <cstdint>
#include <string>

#include "sim/settings_table.h"
#include "sim/world.h"

inline constexpr int32_t kRowCount = kEditedSettingCount;

// A row's setting (its label, range and member) and how the screen shows it.
struct SettingRow {
  const SettingField& setting;  // integer rows edit a signed 32-bit setting, the others a Real
  int32_t marked_letter;        // place (from 1) of the label's letter that gets the underline mark
  int decimals;                 // digits after the point in the value text of a real row
};

// Row 1 first; one hot key per row.
inline constexpr const char kHotKeys[] = "PNEAURFM";

// Row i, 1 <= i <= 8.
const SettingRow& Row(int32_t i);

// The row's setting as the screen shows it: integers in decimal, Reals in fixed point
// with the row's decimals.
std::string ValueText(const Settings& settings, int32_t i);

// Stores a converted number: below the minimum it becomes the minimum, then above the
// maximum the maximum; integer rows keep it truncated toward zero.
void StoreValue(Settings& settings, int32_t i, double value);
