// Any edit text on any row: the conversion either fails or gives a number that, clamped
// and stored, lies inside the row's range and is shown as the stored setting.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/world.h"
#include "ui/setting_rows.h"
#include "ui/value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t row = 1 + data[0] % kRowCount;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<double> value = EditTextToReal(text);
  if (!value) return 0;
  if (std::isnan(*value)) std::abort();

  World world{};
  SetDefaults(world);
  StoreValue(world.Settings, row, *value);
  const SettingRow& r = Row(row);
  const SettingField& setting = r.setting;
  const double stored = setting.ValueIn(world.Settings);
  if (!(stored >= setting.minimum && stored <= setting.maximum)) std::abort();

  // The shown text reads back as the stored setting rounded to the shown decimals.
  const std::string shown = ValueText(world.Settings, row);
  const std::optional<double> back = EditTextToReal(shown);
  if (!back) std::abort();
  const double unit = setting.Integer() ? 1.0 : std::pow(10.0, -r.decimals);
  if (std::fabs(*back - stored) > unit / 2 + 1e-9) std::abort();
  if (shown != (setting.Integer() ? std::to_string(static_cast<int64_t>(stored))
                                  : FixedText(stored, r.decimals)))
    std::abort();
  return 0;
}
