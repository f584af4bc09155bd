#pragma once
// An experiment's charts: for each charted column a panel, in it a line per settings
// combination at the mean across its seeds, in a band of one standard deviation.

#include <filesystem>
#include <string>
#include <vector>

#include "sweep/collect.h"
#include "sweep/experiment.h"

// The runner columns that the charts show, the fitness first.
std::vector<std::string> ChartedColumns();

// Writes DIR/chart.svg and DIR/chart.png. Returns "" or the reason of a fault.
std::string WriteExperimentCharts(const std::filesystem::path& dir, const Experiment& experiment,
                                  const std::vector<SummaryGroup>& groups);

// Writes DIR/diversity.svg and DIR/diversity.png: the first-population ancestors still
// represented, a line per settings combination (the groups' one column). "" or the fault.
std::string WriteDiversityChart(const std::filesystem::path& dir, const Experiment& experiment,
                                const std::vector<SummaryGroup>& groups);
