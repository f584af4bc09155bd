#include "sweep/run_script.h"

#include <algorithm>

#include "sim/world.h"
#include "ui/setting_rows.h"

namespace {

// The next frame of a key every `every` frames after `frame`, or 0 past `last`.
int64_t NextMultiple(int64_t frame, int64_t every, int64_t last) {
  return frame > last - every ? 0 : frame + every;
}

}  // namespace

void ForEachFrameKey(const Experiment& e,
                     const std::function<bool(int64_t frame, const char* key)>& key) {
  const int64_t last = e.frames;
  int64_t done = 0;  // the frame of the last key given
  if (e.auto_mode) {
    if (!key(1, "A")) return;
    done = 1;
  }
  int64_t space = e.stranger_every > 0 && e.stranger_every <= last ? e.stranger_every : 0;
  int64_t b = e.generation_every > 0 && e.generation_every <= last ? e.generation_every : 0;
  for (;;) {
    // A B that meets a SPACE goes one frame later (and may then meet the next B: one key).
    int64_t b_at = b;
    if (b > 0 && e.stranger_every > 0 && b % e.stranger_every == 0) b_at = b < last ? b + 1 : 0;
    if (space == 0 && b_at == 0) return;
    if (space > 0 && (b_at == 0 || space <= b_at)) {
      if (space > done && !key(space, "SPACE")) return;
      done = std::max(done, space);
      space = NextMultiple(space, e.stranger_every, last);
    } else {
      if (b_at > done && !key(b_at, "B")) return;
      done = std::max(done, b_at);
      b = NextMultiple(b, e.generation_every, last);
    }
  }
}

std::string ScheduleLine(int64_t frame, const char* key) {
  return "at " + std::to_string(frame) + "\nkey " + key + "\n";
}

std::string RunScript(const Experiment& e, const RunPlan& plan) {
  std::string out = "# run " + std::to_string(plan.task) + ", seed " + std::to_string(plan.seed);
  if (e.generations > 0) {
    out += ", until generation " + std::to_string(e.generations);
    if (e.frames > 0) out += ", at most " + std::to_string(e.frames) + " frames";
    out += '\n';
  } else {
    out += ", " + std::to_string(e.frames) + " frames\n";
  }
  // The rows in screen order, each opened by its hot key; the editor starts with the value
  // shown and the cursor at its end, so that value is taken back first.
  World defaults{};
  SetDefaults(defaults);
  for (int32_t row = 1; row <= kRowCount; ++row) {
    for (int i = 0; i < kGridSettings; ++i) {
      const auto& value = plan.values[static_cast<size_t>(i)];
      if (kGridSettingsInOrder[static_cast<size_t>(i)]->row != row || !value) continue;
      out += "key ";
      out += kHotKeys[row - 1];
      out += "            # ";
      out += kGridSettingsInOrder[static_cast<size_t>(i)]->name;
      out += '\n';
      const size_t shown = ValueText(defaults.Settings, row).size();
      for (size_t k = 0; k < shown; ++k) out += "key BACKSPACE\n";
      out += "type " + value->text + "\nkey ENTER\n";
    }
  }
  out += "key S\n";
  ForEachFrameKey(e, [&out](int64_t frame, const char* key) {
    out += ScheduleLine(frame, key);
    return true;
  });
  return out;
}
