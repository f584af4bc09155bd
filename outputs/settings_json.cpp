/*
 * Walks the settings table and appends one JSON object, reading each value from the settings
 * through the table's integer or real member pointer.
 */
#include "outputs/settings_json.h"

#include "outputs/json_text.h"
#include "sim/settings_table.h"

void AppendSettingsJson(std::string& out, const Settings& s) {
  out += '{';
  for (const SettingField& field : kSettingsTable) {
    if (&field != &kSettingsTable.front()) out += ',';
    out += '"';
    out += field.name;
    out += "\":";
    if (field.Integer()) {
      AppendInt(out, s.*field.integer_member);
    } else {
      AppendReal(out, s.*field.real_member);
    }
  }
  out += '}';
}
