/*
 * Gathers the completed runs of an experiment into tables: each run's rows with its settings,
 * statistics across the seeds, a long form and, on request, pairwise tests and a diversity table.
 * Tasks are numbered from 1, combination by combination and seed by seed within each. CollectRuns
 * reads the runs in that order and summarises a combination once its seeds are read. It keeps the
 * values of single runs only when a setting is compared, for Comparisons to use. The files are
 * written at the end, and the first error stops the rest.
 */
#include "sweep/collect.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "outputs/generations.h"
#include "outputs/json_text.h"
#include "outputs/provenance.h"
#include "platform/system.h"
#include "platform/whole_file.h"
#include "sim/world.h"
#include "sweep/data_package.h"
#include "sweep/diversity_table.h"
#include "sweep/statistics.h"

namespace {

// Splits at every comma, with no notion of quoting: "a,,b" gives three fields, the middle one
// empty, and an empty line gives one empty field.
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

// Appends to `lines` without clearing it, so callers pass an empty vector. An empty file counts as
// read and gives no lines, which is why callers test for that as well.
bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::string text;
  if (!ReadWholeFile(NameOf(path), text)) return false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return true;
}

// Takes the default from SetDefaults applied to a scratch World, so the text follows that function
// and TheWorld is left alone.
std::string DefaultText(int index) {
  World world{};
  SetDefaults(world);
  std::string text;
  AppendReal(text, kGridSettingsInOrder[static_cast<size_t>(index)]->ValueIn(world.Settings));
  return text;
}

// The values of one combination, gathered run by run: per generation, per column.
struct Accumulator {
  // Indexed by generation, then by position among the summarised columns; the innermost list has
  // one value per run with a filled cell. `seeds` counts the rows of the generation, so a list can
  // be shorter than that count.
  std::map<int64_t, std::vector<std::vector<double>>> values;
  std::map<int64_t, int64_t> seeds;
};

// A value that is not finite leaves its cell empty. The caller has already written the comma, so
// the row keeps its width.
void AppendNumber(std::string& out, double value) {
  if (std::isfinite(value)) AppendReal(out, value);
}

// What a run's provenance says of its end: the value of a key of the one-line JSON, as its
// text ("" when it is not there).
std::string ProvenanceValue(const std::string& json, const std::string& key) {
  // The key is matched with its quotes and colon, no space between. From
  // {"draws":1200,"end":"generations"}, "draws" gives 1200, ended by the comma, and "end" gives
  // generations, ended by the closing quote.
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
  // Without a readable run.json neither check is made, and the run goes on neither list.
  if (!ReadLines(RunDir(dir, task) / "run.json", lines) || lines.empty()) return;
  if (e.replicates > 0) {
    const std::string draws = ProvenanceValue(lines[0], "draws");
    // A run with exactly as many draws as the spacing is still within it; only one more puts it on
    // the list.
    if (!draws.empty() && std::stoull(draws) > e.replicate_spacing) {
      result.past_spacing.push_back(task);
    }
  }
  // A missing "end" gives "", so such a run is listed as short too.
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
  // The presence of run.json marks a run as complete; its content is not looked at. The error_code
  // overload makes a path that cannot be examined count as incomplete instead of throwing.
  return std::filesystem::is_regular_file(RunDir(dir, task) / "run.json", ec);
}

std::string SettingText(const RunPlan& plan, int index) {
  const auto& value = plan.values[static_cast<size_t>(index)];
  // A setting that the plan leaves open shows its default, so the tables have a value in every
  // settings column.
  if (!value) return DefaultText(index);
  std::string text;
  AppendReal(text, value->value);
  return text;
}

std::string CombinationLabel(const Experiment& e, const RunPlan& plan) {
  std::string label;
  for (int i = 0; i < kGridSettings; ++i) {
    // A setting with fewer than two grid values is the same in all combinations and would not tell
    // them apart. When no setting varies, the label becomes "all runs".
    if (e.grid[static_cast<size_t>(i)].size() < 2) continue;
    if (!label.empty()) label += ' ';
    label += std::string(kGridSettingsInOrder[static_cast<size_t>(i)]->name) + "=" +
             SettingText(plan, i);
  }
  return label.empty() ? "all runs" : label;
}

std::string WriteWhole(const std::filesystem::path& path, const std::string& text) {
  const Status written = WriteWholeFile(path.string(), text);
  return written ? "" : "cannot write '" + path.string() + "': " + written.Message();
}

namespace {

// The header of a table: its columns joined.
std::string HeaderOf(const std::vector<std::string>& columns) {
  std::string line;
  for (const std::string& c : columns) line += (line.empty() ? "" : ",") + c;
  return line + "\n";
}

// One run's values, by generation, for each summarised column (NaN where empty).
using RunValues = std::map<int64_t, std::vector<double>>;

// tests.csv: each pair of values of the compared setting under each combination of the
// others, at the last generation that every run of both reached.
std::string Comparisons(const Experiment& e, int compared, const std::vector<std::string>& names,
                        const std::vector<RunValues>& runs, std::vector<std::string>& header) {
  // The caller gets the header back as well, because it lists the table's columns in the data
  // package.
  header = {"setting", "value_a", "value_b"};
  for (int i = 0; i < kGridSettings; ++i) {
    if (i != compared) header.push_back(kGridSettingsInOrder[static_cast<size_t>(i)]->name);
  }
  for (const char* c : {"measure", "generation", "n_a", "n_b", "mean_a", "mean_b", "difference",
                        "welch_t", "welch_df", "welch_p", "wilcox_w", "wilcox_p", "cohens_d"}) {
    header.emplace_back(c);
  }
  std::string out = HeaderOf(header);
  const auto& values = e.grid[static_cast<size_t>(compared)];
  const auto seed_count = static_cast<int64_t>(e.seeds.size());
  // Combinations by the text of the other settings, in run order, then by the value.
  std::vector<std::string> order;
  std::map<std::string, std::vector<int64_t>> by_others;  // per value index: combination
  for (int64_t combination = 1; combination <= e.CombinationCount(); ++combination) {
    // The first run of a combination stands for all its runs, which differ only in the seed. With
    // 3 seeds, combination 2 begins at run 4.
    const RunPlan plan = PlanOfRun(e, (combination - 1) * seed_count + 1);
    std::string others;
    for (int i = 0; i < kGridSettings; ++i) {
      // This text is both the key that groups the combinations and, with its trailing comma, the
      // ready-made cells of the output row.
      if (i != compared) others += SettingText(plan, i) + ",";
    }
    auto [it, fresh] = by_others.try_emplace(others, values.size(), 0);
    // The map sorts its keys as text, so the run order is kept separately.
    if (fresh) order.push_back(others);
    for (size_t v = 0; v < values.size(); ++v) {
      // Relies on the plan holding a value for the compared setting, which therefore has to be one
      // that the grid sets.
      if (plan.values[static_cast<size_t>(compared)]->value == values[v].value) {
        it->second[v] = combination;
      }
    }
  }
  const std::string setting = kGridSettingsInOrder[static_cast<size_t>(compared)]->name;
  for (const std::string& others : order) {
    const std::vector<int64_t>& combinations = by_others[others];
    for (size_t va = 0; va < values.size(); ++va) {
      // Starting after `va` takes each pair once: three values give (0,1), (0,2) and (1,2).
      for (size_t vb = va + 1; vb < values.size(); ++vb) {
        // The runs of both sides that are complete, and the last generation all reached.
        std::vector<const RunValues*> side[2];
        int64_t last = INT64_MAX;
        for (int k = 0; k < 2; ++k) {
          const int64_t combination = combinations[k == 0 ? va : vb];
          for (int64_t r = 0; r < seed_count; ++r) {
            const RunValues& run = runs[static_cast<size_t>((combination - 1) * seed_count + r)];
            // CollectRuns leaves the entry empty for a run that is missing or has no usable row.
            if (run.empty()) continue;
            side[k].push_back(&run);
            // The map is ordered, so rbegin is the run's highest generation. Runs that reach 50,
            // 42 and 47 are compared at 42.
            last = std::min(last, run.rbegin()->first);
          }
        }
        if (side[0].empty() || side[1].empty()) continue;
        for (size_t m = 0; m < names.size(); ++m) {
          std::vector<double> a, b;
          for (int k = 0; k < 2; ++k) {
            for (const RunValues* run : side[k]) {
              // Each run must have a row for `last`, so its generations may not have gaps there:
              // at() throws on a missing key.
              const double v = run->at(last)[m];
              // NaN stands for an empty cell, so n_a and n_b can be smaller than the number of
              // runs and differ between measures.
              if (!std::isnan(v)) (k == 0 ? a : b).push_back(v);
            }
          }
          if (a.empty() || b.empty()) continue;
          out += setting + ",";
          AppendReal(out, values[va].value);
          out += ',';
          AppendReal(out, values[vb].value);
          out += "," + others + names[m] + "," + std::to_string(last) + "," +
                 std::to_string(a.size()) + "," + std::to_string(b.size());
          const double mean_a = EstimateMean(a).mean, mean_b = EstimateMean(b).mean;
          const WelchTest welch = Welch(a, b);
          const RankSumTest ranks = MannWhitney(a, b);
          // The order must match the header's columns from mean_a to cohens_d.
          for (const double v : {mean_a, mean_b, mean_a - mean_b, welch.t, welch.df, welch.p,
                                 ranks.w, ranks.p, CohensD(a, b)}) {
            out += ',';
            AppendNumber(out, v);
          }
          out += '\n';
        }
      }
    }
  }
  return out;
}

}  // namespace

Collected CollectRuns(const Experiment& e, const std::filesystem::path& dir,
                      const std::vector<std::string>& charted, int compared) {
  Collected result;
  result.runs = e.RunCount();
  const std::vector<std::string>& columns = GenerationColumns();
  // The summary's columns: all but the run and the generation, which are its keys.
  std::vector<size_t> summed;
  std::vector<std::string> names;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] != "run" && columns[c] != "generation") {
      summed.push_back(c);
      names.push_back(columns[c]);
    }
  }
  // Holds positions within `summed`, not within `columns`, in the order asked for. A name that
  // matches no summarised column is dropped.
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

  std::vector<std::string> tidy_header = {"task"}, summary_header, long_header = {"task"};
  for (const SettingField* s : kGridSettingsInOrder) {
    tidy_header.emplace_back(s->name);
    summary_header.emplace_back(s->name);
    long_header.emplace_back(s->name);
  }
  tidy_header.emplace_back("seed");
  for (const std::string& c : columns) tidy_header.push_back(c);
  summary_header.emplace_back("generation");
  summary_header.emplace_back("seeds");
  for (const std::string& n : names) {
    for (const char* statistic : {"_mean", "_sd", "_se", "_ci_low", "_ci_high", "_n"}) {
      summary_header.push_back(n + statistic);
    }
  }
  for (const char* c : {"seed", "generation", "measure", "value"}) long_header.emplace_back(c);
  std::string tidy = HeaderOf(tidy_header);
  std::string summary = HeaderOf(summary_header);
  std::string long_table = HeaderOf(long_header);
  // One entry per run, at index task - 1. Without a comparison the vector stays empty and nothing
  // reads it.
  std::vector<RunValues> runs(compared >= 0 ? static_cast<size_t>(e.RunCount()) : 0);

  const auto seed_count = static_cast<int64_t>(e.seeds.size());
  for (int64_t combination = 1; combination <= e.CombinationCount(); ++combination) {
    Accumulator acc;
    const RunPlan first = PlanOfRun(e, (combination - 1) * seed_count + 1);
    std::string settings_text;
    for (int i = 0; i < kGridSettings; ++i) settings_text += SettingText(first, i) + ",";
    for (int64_t k = 0; k < seed_count; ++k) {
      const int64_t task = (combination - 1) * seed_count + k + 1;
      std::vector<std::string> lines;
      // A table whose header differs from GenerationColumns is counted as missing too, since cells
      // are picked by position and another layout would put values under the wrong names.
      if (!RunComplete(dir, task) || !ReadLines(RunDir(dir, task) / "generations.csv", lines) ||
          lines.empty() || SplitCsv(lines[0]) != columns) {
        result.missing.push_back(task);
        continue;
      }
      const RunPlan plan = PlanOfRun(e, task);
      CheckProvenance(e, dir, task, result);
      const std::string run_key =
          std::to_string(task) + "," + settings_text + std::to_string(plan.seed) + ",";
      for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = SplitCsv(lines[l]);
        // Passes over rows of another width, such as a blank line, which splits into one field.
        if (fields.size() != columns.size()) continue;
        tidy += std::to_string(task) + ",";
        tidy += settings_text;
        tidy += std::to_string(plan.seed) + "," + lines[l] + "\n";
        const int64_t generation = std::stoll(fields[generation_at]);
        auto& per_column = acc.values[generation];
        // Takes effect for the first run that has this generation; later runs find the size
        // already right and add to the same lists.
        per_column.resize(summed.size());
        ++acc.seeds[generation];
        std::vector<double>* kept = nullptr;
        if (compared >= 0) {
          kept = &runs[static_cast<size_t>(task - 1)][generation];
          // Cells that turn out empty keep this NaN, which Comparisons filters out.
          kept->assign(summed.size(), NAN);
        }
        for (size_t s = 0; s < summed.size(); ++s) {
          const std::string& text = fields[summed[s]];
          // An empty cell adds nothing to the statistics and gets no row in the long table, though
          // the tidy row above keeps it.
          if (text.empty()) continue;
          per_column[s].push_back(std::stod(text));
          if (kept != nullptr) (*kept)[s] = per_column[s].back();
          long_table += run_key + fields[generation_at] + "," + names[s] + "," + text + "\n";
        }
      }
    }
    // A combination with no usable run still gets its group, with empty series, so there is one
    // group per combination.
    SummaryGroup group;
    group.label = CombinationLabel(e, first);
    for (int i = 0; i < kGridSettings; ++i) {
      group.values[static_cast<size_t>(i)] = SettingText(first, i);
    }
    for (const size_t k : charted_at) group.columns.push_back(columns[summed[k]]);
    group.series.resize(charted_at.size());
    for (const auto& [generation, per_column] : acc.values) {
      // Runs may end at different generations, so the seed count can fall from one row to the
      // next.
      summary +=
          settings_text + std::to_string(generation) + "," + std::to_string(acc.seeds[generation]);
      std::vector<SummaryPoint> points(summed.size());
      for (size_t s = 0; s < summed.size(); ++s) {
        const MeanEstimate estimate = EstimateMean(per_column[s]);
        points[s] = PointOfGeneration(generation, estimate);
        // The table takes the estimate's own figures, blank where not finite, while the chart's
        // points have gone through PointOfGeneration, which sets the spread of a single value to
        // 0.
        for (const double value :
             {estimate.mean, estimate.sd, estimate.se, estimate.ci_low, estimate.ci_high}) {
          summary += ',';
          AppendNumber(summary, value);
        }
        summary += ',' + std::to_string(points[s].n);
      }
      summary += '\n';
      for (size_t c = 0; c < charted_at.size(); ++c) {
        // A generation without a value for this column is left out of the series, so no point
        // rests on an empty list.
        if (points[charted_at[c]].n > 0) group.series[c].push_back(points[charted_at[c]]);
      }
    }
    result.groups.push_back(std::move(group));
  }
  // The three entries reuse the header vectors that the files were begun with, so the description
  // and the files agree.
  std::vector<TableFile> tables = {
      {"generations", "generations.csv",
       "every run's table of generations: a row per run and generation, its settings and seed "
       "first",
       tidy_header},
      {"summary", "summary.csv",
       "per settings combination and generation, the statistics across the seeds of each column",
       summary_header},
      {"long", "long.csv",
       "the generations table in long form: a row per run, generation and column with a value",
       long_header}};
  if (e.lineage) {
    tables.push_back({"diversity", "diversity.csv",
                      "per run and generation, the first-population natives that the "
                      "generation's natives still descend from through first parents",
                      DiversityColumns()});
  }
  std::string tests;
  if (compared >= 0) {
    std::vector<std::string> tests_header;
    tests = Comparisons(e, compared, names, runs, tests_header);
    tables.push_back({"tests", "tests.csv",
                      "each pair of values of the compared setting under each combination of the "
                      "others, at the last generation that all their runs reached: the "
                      "difference of the means, Welch's t-test, the Mann-Whitney test and "
                      "Cohen's d",
                      tests_header});
  }
  const std::string title = !e.description.empty() ? e.description : dir.filename().string();
  const std::pair<const char*, const std::string*> files[] = {
      {"generations.csv", &tidy}, {"summary.csv", &summary}, {"long.csv", &long_table}};
  for (const auto& [name, text] : files) {
    if (result.error.empty()) result.error = WriteWhole(dir / name, *text);
  }
  if (result.error.empty() && compared >= 0) result.error = WriteWhole(dir / "tests.csv", tests);
  if (result.error.empty() && e.lineage) result.error = CollectDiversity(e, dir, result.diversity);
  // Comes last, so that it is written only after every table it describes has been.
  if (result.error.empty()) {
    result.error = WriteWhole(dir / "datapackage.json",
                              DataPackageJson(dir.filename().string(), title, tables));
  }
  return result;
}

// One value gives no estimate of spread, so sd and se become 0 and the interval closes on the
// mean: a single 4.5 has both bounds at 4.5. With no values the estimate passes through unchanged,
// and CollectRuns keeps such points out of the series.
SummaryPoint PointOfGeneration(int64_t generation, const MeanEstimate& estimate) {
  SummaryPoint p;
  p.generation = generation;
  p.n = estimate.n;
  p.mean = estimate.mean;
  const bool one = p.n == 1;
  p.sd = one ? 0 : estimate.sd;
  p.se = one ? 0 : estimate.se;
  p.ci_low = one ? p.mean : estimate.ci_low;
  p.ci_high = one ? p.mean : estimate.ci_high;
  return p;
}
