#pragma once
// Each run of an experiment as a plain runner script: its settings typed through the setup
// screen's editor as a person would type them, S, and the run's keys at their frames. So a
// run's outputs are exactly what evofield-headless gives for that script, and the same run
// can be watched in the window or the page.

#include <string>

#include "sweep/experiment.h"

std::string RunScript(const Experiment& experiment, const RunPlan& plan);
