/*
 * Turns the lineage and generations tables of the complete runs into diversity.csv and, per
 * settings combination, a series of first_ancestors across the seeds. CollectDiversity goes
 * through the combinations and their seeds, lets FirstAncestors work out each run's points, and
 * uses every point twice: as a row of the table and as a value for its generation's mean. The file
 * is written only at the end, so a run that cannot be read leaves diversity.csv untouched.
 */
#include "sweep/diversity_table.h"

#include <map>

#include "platform/system.h"
#include "platform/whole_file.h"
#include "sweep/diversity.h"
#include "sweep/statistics.h"

namespace {

bool ReadWhole(const std::filesystem::path& path, std::string& text) {
  return ReadWholeFile(NameOf(path), text).Ok();
}

}  // namespace

// The order here must match the order in which CollectDiversity joins the fields of a row.
std::vector<std::string> DiversityColumns() {
  std::vector<std::string> columns = {"task"};
  for (const SettingField* s : kGridSettingsInOrder) columns.emplace_back(s->name);
  for (const char* c : {"seed", "generation", "first_ancestors"}) columns.emplace_back(c);
  return columns;
}

// Returns "" on success, else the reason. After a failed run, groups still holds the combinations
// finished before it.
std::string CollectDiversity(const Experiment& e, const std::filesystem::path& dir,
                             std::vector<SummaryGroup>& groups) {
  groups.clear();
  std::string table;
  for (const std::string& column : DiversityColumns()) {
    table += (table.empty() ? "" : ",") + column;
  }
  table += '\n';
  const auto seed_count = static_cast<int64_t>(e.seeds.size());
  for (int64_t combination = 1; combination <= e.CombinationCount(); ++combination) {
    // Runs count from 1 and the seeds of a combination lie next to each other: with 3 seeds,
    // combination 2 has runs 4 to 6. The first one stands for the settings of all, even if it is
    // not complete.
    const RunPlan first = PlanOfRun(e, (combination - 1) * seed_count + 1);
    std::string settings_text;
    for (int i = 0; i < kGridSettings; ++i) settings_text += SettingText(first, i) + ",";
    // Sorted by generation, which puts the series below in order. A generation that only some runs
    // reached is estimated from those runs alone.
    std::map<int64_t, std::vector<double>> by_generation;
    for (int64_t k = 0; k < seed_count; ++k) {
      const int64_t task = (combination - 1) * seed_count + k + 1;
      if (!RunComplete(dir, task)) continue;
      const std::filesystem::path run = RunDir(dir, task);
      std::string lineage, generations, error;
      if (!ReadWhole(run / "lineage.csv", lineage)) {
        return "run " + std::to_string(task) + " has no lineage.csv (made before lineage = true?)";
      }
      std::vector<DiversityPoint> points;
      if (!ReadWhole(run / "generations.csv", generations) ||
          !FirstAncestors(lineage, generations, points, error)) {
        // An empty error means that reading generations.csv failed, since FirstAncestors was then
        // not called.
        return "run " + std::to_string(task) + ": " +
               (error.empty() ? "no generations.csv" : error);
      }
      const RunPlan plan = PlanOfRun(e, task);
      for (const DiversityPoint& p : points) {
        table += std::to_string(task) + "," + settings_text + std::to_string(plan.seed) + "," +
                 std::to_string(p.generation) + "," + std::to_string(p.first_ancestors) + "\n";
        by_generation[p.generation].push_back(static_cast<double>(p.first_ancestors));
      }
    }
    SummaryGroup group;
    group.label = CombinationLabel(e, first);
    for (int i = 0; i < kGridSettings; ++i) {
      group.values[static_cast<size_t>(i)] = SettingText(first, i);
    }
    group.columns = {"first_ancestors"};
    group.series.resize(1);
    for (const auto& [generation, values] : by_generation) {
      group.series[0].push_back(PointOfGeneration(generation, EstimateMean(values)));
    }
    // A combination without a complete run still adds its group, with an empty series.
    groups.push_back(std::move(group));
  }
  return WriteWhole(dir / "diversity.csv", table);
}
