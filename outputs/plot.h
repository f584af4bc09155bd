#pragma once
// The chart of a run's --plot: the fitnesses and the seven genes by generation, a panel
// each, a line per population made; drawn by outputs/charts.h as SVG or PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/generations.h"
#include "platform/status.h"
#include "platform/whole_file.h"

// `populations`: the settings of each population made, for the title. A failure carries
// the reason; `abandon` as for WriteWholeFile.
Status WriteGenerationPlot(const std::string& path, const std::vector<GenerationRow>& rows,
                           const std::vector<Settings>& populations, uint32_t seed,
                           const WholeFileAbandon& abandon = {});

// Whether this build draws charts (it needs cairo, which the Windows build lacks).
bool ChartsAvailable();

// The settings a person edits, "PopulationSize=20 NeighbourCount=2 ...".
std::string SettingsLine(const Settings& settings);
