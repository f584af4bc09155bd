#pragma once
// Each run of an experiment as a plain runner script: its settings typed through the setup
// screen's editor as a person would type them, S, and the run's keys at their frames. So a
// run's outputs are exactly what evofield-headless gives for that script, and the same run
// can be watched in the window or the page.

#include <cstdint>
#include <functional>
#include <string>

#include "sweep/experiment.h"

std::string RunScript(const Experiment& experiment, const RunPlan& plan);

// Calls `key` for each frame that has a key, in frame order, as the schedule is made (it
// is never held whole), until `key` returns false: A in frame 1, SPACE every
// stranger_every frames, B every generation_every frames, or one frame later where a SPACE
// falls in the same frame. The experiment's checks leave no two kinds of key in one frame.
void ForEachFrameKey(const Experiment& experiment,
                     const std::function<bool(int64_t frame, const char* key)>& key);

// A key of the schedule as the script writes it: "at 700\nkey SPACE\n".
std::string ScheduleLine(int64_t frame, const char* key);
