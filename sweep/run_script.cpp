#include "sweep/run_script.h"

#include <map>

#include "sim/world.h"
#include "ui/setting_rows.h"

namespace {

// A key for each frame that has one, in frame order: A in frame 1, SPACE every
// stranger_every frames, B every generation_every frames, or one frame later where a SPACE
// falls in the same frame. The experiment's checks leave no two keys in one frame.
std::map<int64_t, const char*> FrameKeys(const Experiment& e) {
  std::map<int64_t, const char*> keys;
  if (e.auto_mode) keys[1] = "A";
  if (e.stranger_every > 0) {
    for (int64_t f = e.stranger_every; f <= e.frames; f += e.stranger_every) {
      keys.emplace(f, "SPACE");
    }
  }
  if (e.generation_every > 0) {
    for (int64_t f = e.generation_every; f <= e.frames; f += e.generation_every) {
      const bool space = e.stranger_every > 0 && f % e.stranger_every == 0;
      const int64_t at = space ? f + 1 : f;
      if (at <= e.frames) keys.emplace(at, "B");
    }
  }
  return keys;
}

}  // namespace

std::string RunScript(const Experiment& e, const RunPlan& plan) {
  std::string out = "# run " + std::to_string(plan.task) + ", seed " + std::to_string(plan.seed) +
                    ", " + std::to_string(e.frames) + " frames\n";
  // The rows in screen order, each opened by its hot key; the editor starts with the value
  // shown and the cursor at its end, so that value is taken back first.
  World defaults{};
  SetDefaults(defaults);
  for (int32_t row = 1; row <= kRowCount; ++row) {
    for (int i = 0; i < kGridSettings; ++i) {
      const auto& value = plan.values[static_cast<size_t>(i)];
      if (kGridSettingsInOrder[static_cast<size_t>(i)].row != row || !value) continue;
      out += "key ";
      out += kHotKeys[row - 1];
      out += "            # ";
      out += kGridSettingsInOrder[static_cast<size_t>(i)].name;
      out += '\n';
      const size_t shown = ValueText(defaults.Settings, row).size();
      for (size_t k = 0; k < shown; ++k) out += "key BACKSPACE\n";
      out += "type " + value->text + "\nkey ENTER\n";
    }
  }
  out += "key S\n";
  for (const auto& [frame, key] : FrameKeys(e)) {
    out += "at " + std::to_string(frame) + "\nkey " + key + "\n";
  }
  return out;
}
