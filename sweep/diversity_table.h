#pragma once
// The experiment's table of diversity (DIR/diversity.csv): for each complete run and each
// of its generations, how many first-population ancestors its natives still descend from
// through first parents (sweep/diversity.h), from the runs' lineage tables.

#include <filesystem>
#include <string>
#include <vector>

#include "sweep/collect.h"
#include "sweep/experiment.h"

// Its columns: task, the eight settings, seed, generation, first_ancestors.
std::vector<std::string> DiversityColumns();

// Writes DIR/diversity.csv: task, the eight settings, seed, generation, first_ancestors.
// `groups`: per settings combination, the mean across its seeds per generation (one column,
// first_ancestors), for the chart. Runs that are not complete are left out (CollectRuns
// names them). Returns "" or the fault, naming the run.
std::string CollectDiversity(const Experiment& experiment, const std::filesystem::path& dir,
                             std::vector<SummaryGroup>& groups);
