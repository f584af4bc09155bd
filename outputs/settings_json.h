#pragma once
// The fourteen settings as one JSON object under their own names, in the order in which
// Settings declares them (sim/settings_table.h): the trace's start lines and the provenance
// files.

#include <string>

#include "sim/world.h"

void AppendSettingsJson(std::string& out, const Settings& settings);
