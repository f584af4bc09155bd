#include "ui/setting_rows.h"

#include <array>

#include "sim/saturate.h"
#include "ui/value_text.h"

namespace {

// "Survivers percent:" is spelled as the program has always shown it.
const std::array<SettingRow, kRowCount> kRows = {{
    {"Population Size:", 1, true, 0, 2, 35, &Settings::PopulationSize, nullptr},
    {"Num of neighbors:", 1, true, 0, 1, 10, &Settings::NeighbourCount, nullptr},
    {"Energy factor:", 1, false, 0, -100000, 100000, nullptr, &Settings::EnergyFactor},
    {"Safety factor:", 2, false, 0, -100000, 100000, nullptr, &Settings::SafetyFactor},
    {"Survivers percent:", 2, false, 3, 0, 1, nullptr, &Settings::SurvivorsPercent},
    {"Max energy dose:", 8, false, 3, -100000, 100000, nullptr, &Settings::MaxEnergyDose},
    {"Max safety dose:", 7, false, 3, -100000, 100000, nullptr, &Settings::MaxSafetyDose},
    {"Mutation factor:", 1, false, 3, 0, 1, nullptr, &Settings::MutationFactor},
}};

}  // namespace

const SettingRow& Row(int32_t i) {
  return kRows[static_cast<size_t>(i - 1)];
}

std::string ValueText(const Settings& settings, int32_t i) {
  const SettingRow& row = Row(i);
  if (row.integer) return std::to_string(settings.*row.integer_field);
  return FixedText(settings.*row.real_field, row.decimals);
}

void StoreValue(Settings& settings, int32_t i, double value) {
  const SettingRow& row = Row(i);
  if (value < row.minimum) value = row.minimum;
  if (value > row.maximum) value = row.maximum;
  if (row.integer) {
    settings.*row.integer_field = TruncToInt32(value);
  } else {
    settings.*row.real_field = value;
  }
}
