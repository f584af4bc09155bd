#include "sweep/collect.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "outputs/generations.h"
#include "outputs/json_text.h"
#include "outputs/provenance.h"
#include "sim/world.h"
#include "sweep/statistics.h"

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

// What a run's provenance says of its end: the value of a key of the one-line JSON, as its
// text ("" when it is not there).
std::string ProvenanceValue(const std::string& json, const std::string& key) {
  const std::string lead = "\"" + key + "\":";
  const size_t at = json.find(lead);
  if (at == std::string::npos) return "";
  size_t from = at + lead.size();
  const bool quoted = from < json.size() && json[from] == '"';
  if (quoted) ++from;
  const size_t to = json.find_first_of(quoted ? "\"" : ",}", from);
  return to == std::string::npos ? "" : json.substr(from, to - from);
}

// Checks a complete run's provenance against what the experiment asked of it.
void CheckProvenance(const Experiment& e, const std::filesystem::path& dir, int64_t task,
                     Collected& result) {
  std::vector<std::string> lines;
  if (!ReadLines(RunDir(dir, task) / "run.json", lines) || lines.empty()) return;
  if (e.replicates > 0) {
    const std::string draws = ProvenanceValue(lines[0], "draws");
    if (!draws.empty() && std::stoull(draws) > e.replicate_spacing) {
      result.past_spacing.push_back(task);
    }
  }
  if (e.generations > 0 && ProvenanceValue(lines[0], "end") != "generations") {
    result.short_of_generations.push_back(task);
  }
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

std::string CombinationLabel(const Experiment& e, const RunPlan& plan) {
  std::string label;
  for (int i = 0; i < kGridSettings; ++i) {
    if (e.grid[static_cast<size_t>(i)].size() < 2) continue;
    if (!label.empty()) label += ' ';
    label +=
        std::string(kGridSettingsInOrder[static_cast<size_t>(i)].name) + "=" + SettingText(plan, i);
  }
  return label.empty() ? "all runs" : label;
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
    const std::string& n = columns[c];
    summary +=
        "," + n + "_mean," + n + "_sd," + n + "_se," + n + "_ci_low," + n + "_ci_high," + n + "_n";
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
      CheckProvenance(e, dir, task, result);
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
    group.label = CombinationLabel(e, first);
    for (const size_t k : charted_at) group.columns.push_back(columns[summed[k]]);
    group.series.resize(charted_at.size());
    for (const auto& [generation, per_column] : acc.values) {
      summary +=
          settings_text + std::to_string(generation) + "," + std::to_string(acc.seeds[generation]);
      std::vector<SummaryPoint> points(summed.size());
      for (size_t s = 0; s < summed.size(); ++s) {
        const MeanEstimate estimate = EstimateMean(per_column[s]);
        SummaryPoint& p = points[s];
        p.generation = generation;
        p.n = estimate.n;
        p.mean = estimate.mean;
        // One seed: a line without a band.
        const bool one = p.n == 1;
        p.sd = one ? 0 : estimate.sd;
        p.se = one ? 0 : estimate.se;
        p.ci_low = one ? p.mean : estimate.ci_low;
        p.ci_high = one ? p.mean : estimate.ci_high;
        for (const double value :
             {estimate.mean, estimate.sd, estimate.se, estimate.ci_low, estimate.ci_high}) {
          summary += ',';
          AppendNumber(summary, value);
        }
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
