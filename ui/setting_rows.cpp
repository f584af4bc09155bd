/*
 * Ties each screen row to a setting and reads or writes it through a member pointer, with
 * Integer() choosing between the integer and the real member.
 */
#include "ui/setting_rows.h"

#include <array>

#include "sim/saturate.h"
#include "ui/value_text.h"

namespace {

// Row() finds entries by position, so they must stay in row order.
const std::array<SettingRow, kRowCount> kRows = {{
    {SettingOfRow(1), 1, 0},
    {SettingOfRow(2), 1, 0},
    {SettingOfRow(3), 1, 0},
    {SettingOfRow(4), 2, 0},
    {SettingOfRow(5), 2, 3},
    {SettingOfRow(6), 8, 3},
    {SettingOfRow(7), 7, 3},
    {SettingOfRow(8), 1, 3},
}};

}  // namespace

const SettingRow& Row(int32_t i) {
  return kRows[static_cast<size_t>(i - 1)];
}

std::string ValueText(const Settings& settings, int32_t i) {
  const SettingRow& row = Row(i);
  const SettingField& setting = row.setting;
  if (setting.Integer()) return std::to_string(settings.*setting.integer_member);
  return FixedText(settings.*setting.real_member, row.decimals);
}

void StoreValue(Settings& settings, int32_t i, double value) {
  const SettingField& setting = Row(i).setting;
  // Clamping comes before truncation: with a maximum of 100, 250.7 is stored as 100, and 2.9 in an
  // integer row as 2.
  if (value < setting.minimum) value = setting.minimum;
  if (value > setting.maximum) value = setting.maximum;
  if (setting.Integer()) {
    settings.*setting.integer_member = TruncToInt32(value);
  } else {
    settings.*setting.real_member = value;
  }
}
