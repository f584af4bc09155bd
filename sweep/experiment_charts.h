#pragma once
// An experiment's charts: for each charted column a panel (or, with a facet, a row of small
// panels, one for each value of the facet's setting), in it a line per settings
// combination at the mean across its seeds, in a band of the spread its [chart] section
// asks for: one standard deviation, one standard error, or the 95 % confidence interval.

#include <filesystem>
#include <string>
#include <vector>

#include "sweep/collect.h"
#include "sweep/experiment.h"

// The runner columns that the charts show: the [chart] section's, or the fitness first and
// the four shown genes.
std::vector<std::string> ChartedColumns(const Experiment& experiment);

// Writes DIR/chart.svg and DIR/chart.png. Returns "" or the reason of a fault.
std::string WriteExperimentCharts(const std::filesystem::path& dir, const Experiment& experiment,
                                  const std::vector<SummaryGroup>& groups);

// The same charts of other columns, each group's series c the course of columns[c], into
// DIR/FILE_NAME.svg and .png (the diversity of sweep/diversity_table.h).
std::string WriteGroupCharts(const std::filesystem::path& dir, const Experiment& experiment,
                             const std::vector<SummaryGroup>& groups,
                             const std::vector<std::string>& columns, const std::string& file_name);
