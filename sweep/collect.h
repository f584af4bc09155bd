#pragma once
// Gathers the complete runs of an experiment into one tidy table (a row per run and
// generation, the run's settings and seed as columns) and a summary (per settings and
// generation: mean, standard deviation and number of seeds of each column).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sweep/experiment.h"
#include "sweep/statistics.h"

// The course of one column for one settings combination, across its seeds.
struct SummaryPoint {
  int64_t generation = 0;
  double mean = 0;
  double sd = 0;                   // sample standard deviation; 0 for a single seed
  double se = 0;                   // standard error of the mean; 0 for a single seed
  double ci_low = 0, ci_high = 0;  // 95 % confidence interval of the mean; the mean for one
  int64_t n = 0;                   // seeds with a value
};
// The point of `generation` from the mean estimated over its seeds: one seed gives a line
// without a band.
SummaryPoint PointOfGeneration(int64_t generation, const MeanEstimate& estimate);

struct SummaryGroup {
  std::string label;  // the settings that vary, "MutationFactor=0.1 SafetyFactor=2"
  std::array<std::string, kGridSettings> values;  // each setting's text
  std::vector<std::string> columns;
  std::vector<std::vector<SummaryPoint>> series;  // per column, by generation
};

struct Collected {
  int64_t runs = 0;
  std::vector<int64_t> missing;  // runs without a complete output, in order
  // Replicates whose run made more draws than the spacing of the replicates, so that it
  // went on into the draws of the next replicate.
  std::vector<int64_t> past_spacing;
  // With `generations`: runs that ended at the frame limit before that generation.
  std::vector<int64_t> short_of_generations;
  std::vector<SummaryGroup> groups;
  // With `lineage`: per combination, the course of first_ancestors (diversity.csv).
  std::vector<SummaryGroup> diversity;
  std::string error;  // "" when the tables were written
};

// `charted`: the runner columns whose courses the result keeps for the charts.
// `compared`: the index of the setting in kGridSettingsInOrder whose values tests.csv
// compares, or -1 for none. Writes generations.csv, summary.csv, long.csv, tests.csv (when
// compared), diversity.csv (with `lineage`) and datapackage.json.
Collected CollectRuns(const Experiment& experiment, const std::filesystem::path& dir,
                      const std::vector<std::string>& charted, int compared = -1);

// The folder of run `task`, and whether its outputs are complete (its run.json exists).
std::filesystem::path RunDir(const std::filesystem::path& dir, int64_t task);
bool RunComplete(const std::filesystem::path& dir, int64_t task);

// The text of a setting for a run: as typed, or the default's when the grid leaves it out.
std::string SettingText(const RunPlan& plan, int index);

// The settings that vary between the experiment's combinations, as a chart's legend names
// them ("MutationFactor=0.1 SafetyFactor=2"; "all runs" when none does).
std::string CombinationLabel(const Experiment& experiment, const RunPlan& plan);

// Writes `text` to `path` through a temporary name beside it; "" or the reason of a fault.
std::string WriteWhole(const std::filesystem::path& path, const std::string& text);
