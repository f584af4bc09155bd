#include "sweep/collect.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "outputs/generations.h"
#include "outputs/json_text.h"
#include "outputs/provenance.h"
#include "sim/world.h"

namespace {

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : line) {
    if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return true;
}

std::string DefaultText(int index) {
  World world{};
  SetDefaults(world);
  const Settings& s = world.Settings;
  const double values[kGridSettings] = {s.EnergyFactor,
                                        s.SafetyFactor,
                                        s.SurvivorsPercent,
                                        s.MutationFactor,
                                        s.MaxEnergyDose,
                                        s.MaxSafetyDose,
                                        static_cast<double>(s.PopulationSize),
                                        static_cast<double>(s.NeighbourCount)};
  std::string text;
  AppendReal(text, values[index]);
  return text;
}

// The values of one combination, gathered run by run: per generation, per column.
struct Accumulator {
  std::map<int64_t, std::vector<std::vector<double>>> values;
  std::map<int64_t, int64_t> seeds;
};

void AppendNumber(std::string& out, double value) {
  if (std::isfinite(value)) AppendReal(out, value);
}

}  // namespace

std::filesystem::path RunDir(const std::filesystem::path& dir, int64_t task) {
  return dir / "runs" / std::to_string(task);
}

bool RunComplete(const std::filesystem::path& dir, int64_t task) {
  std::error_code ec;
  return std::filesystem::is_regular_file(RunDir(dir, task) / "run.json", ec);
}

std::string SettingText(const RunPlan& plan, int index) {
  const auto& value = plan.values[static_cast<size_t>(index)];
  if (!value) return DefaultText(index);
  std::string text;
  AppendReal(text, value->value);
  return text;
}

std::string WriteWhole(const std::filesystem::path& path, const std::string& text) {
  return WriteFileWhole(path.string(), text);
}

Collected CollectRuns(const Experiment& e, const std::filesystem::path& dir,
                      const std::vector<std::string>& charted) {
  Collected result;
  result.runs = e.RunCount();
  const std::vector<std::string>& columns = GenerationColumns();
  // The summary's columns: all but the run and the generation, which are its keys.
  std::vector<size_t> summed;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] != "run" && columns[c] != "generation") summed.push_back(c);
  }
  std::vector<size_t> charted_at;
  for (const std::string& name : charted) {
    for (size_t k = 0; k < summed.size(); ++k) {
      if (columns[summed[k]] == name) charted_at.push_back(k);
    }
  }
  size_t generation_at = 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == "generation") generation_at = c;
  }

  std::string tidy = "task";
  std::string summary;
  for (const GridSetting& s : kGridSettingsInOrder) {
    tidy += ',';
    tidy += s.name;
    summary += s.name;
    summary += ',';
  }
  tidy += ",seed";
  summary += "generation,seeds";
  for (const std::string& c : columns) tidy += "," + c;
  for (const size_t c : summed) {
    summary += "," + columns[c] + "_mean," + columns[c] + "_sd," + columns[c] + "_n";
  }
  tidy += '\n';
  summary += '\n';

  const auto seed_count = static_cast<int64_t>(e.seeds.size());
  for (int64_t combination = 1; combination <= e.CombinationCount(); ++combination) {
    Accumulator acc;
    const RunPlan first = PlanOfRun(e, (combination - 1) * seed_count + 1);
    std::string settings_text;
    for (int i = 0; i < kGridSettings; ++i) settings_text += SettingText(first, i) + ",";
    for (int64_t k = 0; k < seed_count; ++k) {
      const int64_t task = (combination - 1) * seed_count + k + 1;
      std::vector<std::string> lines;
      if (!RunComplete(dir, task) || !ReadLines(RunDir(dir, task) / "generations.csv", lines) ||
          lines.empty() || SplitCsv(lines[0]) != columns) {
        result.missing.push_back(task);
        continue;
      }
      const RunPlan plan = PlanOfRun(e, task);
      for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = SplitCsv(lines[l]);
        if (fields.size() != columns.size()) continue;
        tidy += std::to_string(task) + ",";
        tidy += settings_text;
        tidy += std::to_string(plan.seed) + "," + lines[l] + "\n";
        const int64_t generation = std::stoll(fields[generation_at]);
        auto& per_column = acc.values[generation];
        per_column.resize(summed.size());
        ++acc.seeds[generation];
        for (size_t s = 0; s < summed.size(); ++s) {
          const std::string& text = fields[summed[s]];
          if (!text.empty()) per_column[s].push_back(std::stod(text));
        }
      }
    }
    SummaryGroup group;
    for (int i = 0; i < kGridSettings; ++i) {
      if (e.grid[static_cast<size_t>(i)].size() < 2) continue;
      if (!group.label.empty()) group.label += ' ';
      group.label += std::string(kGridSettingsInOrder[static_cast<size_t>(i)].name) + "=" +
                     SettingText(first, i);
    }
    if (group.label.empty()) group.label = "all runs";
    for (const size_t k : charted_at) group.columns.push_back(columns[summed[k]]);
    group.series.resize(charted_at.size());
    for (const auto& [generation, per_column] : acc.values) {
      summary +=
          settings_text + std::to_string(generation) + "," + std::to_string(acc.seeds[generation]);
      std::vector<SummaryPoint> points(summed.size());
      for (size_t s = 0; s < summed.size(); ++s) {
        const std::vector<double>& v = per_column[s];
        SummaryPoint& p = points[s];
        p.generation = generation;
        p.n = static_cast<int64_t>(v.size());
        double sum = 0;
        for (const double x : v) sum += x;
        p.mean = p.n > 0 ? sum / static_cast<double>(p.n) : NAN;
        double squares = 0;
        for (const double x : v) squares += (x - p.mean) * (x - p.mean);
        p.sd = p.n > 1 ? std::sqrt(squares / static_cast<double>(p.n - 1)) : (p.n == 1 ? 0 : NAN);
        summary += ',';
        AppendNumber(summary, p.mean);
        summary += ',';
        if (p.n > 1) AppendNumber(summary, p.sd);
        summary += ',' + std::to_string(p.n);
      }
      summary += '\n';
      for (size_t c = 0; c < charted_at.size(); ++c) {
        if (points[charted_at[c]].n > 0) group.series[c].push_back(points[charted_at[c]]);
      }
    }
    result.groups.push_back(std::move(group));
  }
  result.error = WriteWhole(dir / "generations.csv", tidy);
  if (result.error.empty()) result.error = WriteWhole(dir / "summary.csv", summary);
  return result;
}
