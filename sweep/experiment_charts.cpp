/*
 * Draws summaries of an experiment's runs as line charts, one SVG and one PNG file per call.
 * WriteExperimentCharts picks the columns and passes them to WriteGroupCharts, which builds one
 * Chart: title and notes from the Experiment, then a panel per column, or per column and facet
 * value, with a line per settings group. Groups and columns are tied by position alone: series[c]
 * of each group must belong to columns[c].
 */
#include "sweep/experiment_charts.h"

#include <map>

#include "outputs/charts.h"
#include "outputs/generations.h"
#include "sim/settings_table.h"
#include "sweep/measures.h"

namespace {

// "Spd" from "mean_spd" or "avg_spd"; "fitness_mean" and the others as they are.
std::string GeneName(const std::string& column) {
  // Returns "" for a column with none of these leads, which Title and AxisTitle take to mean that
  // it is no gene's. The letter after the lead must be a to z for the shift to upper case to work:
  // "sd_spd" gives "Spd".
  for (const char* lead : {"mean_", "avg_", "sd_"}) {
    if (column.rfind(lead, 0) == 0) {
      std::string gene = column.substr(std::string(lead).size());
      if (!gene.empty()) gene[0] = static_cast<char>(gene[0] - 'a' + 'A');
      return gene;
    }
  }
  return "";
}

std::string Title(const std::string& column) {
  if (column == "fitness_mean") return "Mean fitness of the ended generation";
  if (column == "first_ancestors") return "First-population ancestors still represented";
  if (column == "fitness_best") return "Best fitness of the ended generation";
  if (column == "fitness_low") return "Lowest fitness of the ended generation";
  const std::string gene = GeneName(column);
  if (!gene.empty()) return (column.rfind("sd_", 0) == 0 ? "Spread of " : "Mean ") + gene;
  std::string title = column;
  for (char& c : title) c = c == '_' ? ' ' : c;
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// The axis title: what is shown, in its unit.
std::string AxisTitle(const std::string& column) {
  const std::string gene = GeneName(column);
  std::string what = gene.empty() ? column : gene;
  // The three fitness columns share one axis text. Other columns take their unit from MeasureOf,
  // and the brackets are left out where it is empty.
  if (column == "fitness_mean" || column == "fitness_best" || column == "fitness_low")
    what = "fitness";
  if (what == "fitness") return "fitness (points)";
  if (column.rfind("sd_", 0) == 0) what = "sd of " + gene;
  const std::string unit = MeasureOf(column).unit;
  return unit.empty() ? what : what + " (" + unit + ")";
}

std::string BandNote(const std::string& band) {
  if (band == "se") return "bands: ± 1 standard error of the mean";
  if (band == "ci95") return "bands: 95 % confidence interval of the mean (Student's t)";
  // Also the answer for "sd", the default; ReadChart lets no fourth name through.
  return "bands: ± 1 standard deviation";
}

// The label of a group without the facet's setting: the settings that vary but that one.
std::string LabelWithout(const Experiment& e, const SummaryGroup& g, int facet) {
  std::string label;
  for (int i = 0; i < kGridSettings; ++i) {
    // A setting with fewer than two values is the same in every group and would tell no line from
    // another. If the facet is the only one that varies, nothing is left and the label is "all
    // runs".
    if (i == facet || e.grid[static_cast<size_t>(i)].size() < 2) continue;
    if (!label.empty()) label += ' ';
    label += std::string(kGridSettingsInOrder[static_cast<size_t>(i)]->name) + "=" +
             g.values[static_cast<size_t>(i)];
  }
  return label.empty() ? "all runs" : label;
}

}  // namespace

std::vector<std::string> ChartedColumns(const Experiment& e) {
  // The summaries must be made with this same list, in this order, or lines would appear under the
  // wrong titles.
  if (!e.chart.columns.empty()) return e.chart.columns;
  std::vector<std::string> columns = {"fitness_mean"};
  for (const GeneField& gene : kGeneNames) columns.push_back(std::string("mean_") + gene.column);
  return columns;
}

std::string WriteExperimentCharts(const std::filesystem::path& dir, const Experiment& e,
                                  const std::vector<SummaryGroup>& groups) {
  return WriteGroupCharts(dir, e, groups, ChartedColumns(e), "chart");
}

std::string WriteGroupCharts(const std::filesystem::path& dir, const Experiment& e,
                             const std::vector<SummaryGroup>& groups,
                             const std::vector<std::string>& columns,
                             const std::string& file_name) {
  Chart chart;
  chart.title = !e.description.empty() ? e.description : "Experiment " + dir.filename().string();
  const size_t seeds = e.seeds.size();
  chart.subtitle = e.generations > 0 ? std::to_string(e.generations) + " generations (at most " +
                                           std::to_string(e.frames) + " frames)"
                                     : std::to_string(e.frames) + " frames";
  chart.subtitle += ", " + std::to_string(seeds) + (e.replicates > 0 ? " replicate" : " seed") +
                    (seeds == 1 ? "" : "s") + " a setting";
  for (int i = 0; i < kGridSettings; ++i) {
    const auto& values = e.grid[static_cast<size_t>(i)];
    // A setting fixed to one value is told here once. Those that vary are told by the lines or
    // panels, and those left out are not mentioned.
    if (values.size() == 1) {
      chart.subtitle += ", " + std::string(kGridSettingsInOrder[static_cast<size_t>(i)]->name) +
                        "=" + values.front().text;
    }
  }
  if (e.auto_mode) chart.subtitle += ", automatic mode";
  if (e.stranger_every > 0) {
    chart.subtitle += ", a stranger every " + std::to_string(e.stranger_every) + " frames";
  }
  if (e.generation_every > 0) {
    chart.subtitle += ", B every " + std::to_string(e.generation_every) + " frames";
  }
  chart.x_title = "generation";
  chart.band_note = "lines: mean across the " +
                    std::string(e.replicates > 0 ? "replicates" : "seeds") + "; " +
                    BandNote(e.chart.band);
  const int facet = e.chart.facet;
  // With a facet, a line's look follows the other settings, the same in every small panel.
  std::vector<std::string> facet_values = {""};
  std::map<std::string, int> look;
  if (facet >= 0) {
    facet_values.clear();
    for (const SettingValue& v : e.grid[static_cast<size_t>(facet)]) {
      for (const SummaryGroup& g : groups) {
        // Compared as numbers, so a different spelling of the same value still matches. The
        // group's own text is what is kept, because the panels later select their groups by
        // comparing that text. A value that no group has gets no panel.
        if (std::stod(g.values[static_cast<size_t>(facet)]) == v.value) {
          facet_values.push_back(g.values[static_cast<size_t>(facet)]);
          break;
        }
      }
    }
    for (const SummaryGroup& g : groups) {
      // emplace leaves a known label alone, so looks are numbered 0, 1, 2 without gaps. A facet of
      // 2 values and another setting of 3 make 6 groups but only 3 looks, each used in both
      // panels.
      look.emplace(LabelWithout(e, g, facet), static_cast<int>(look.size()));
    }
    // Panels are added column by column with the facet values inside, so this width puts each
    // charted column on a row of its own: 2 columns and 3 facet values make 2 rows of 3.
    chart.columns = static_cast<int>(facet_values.size());
    chart.rows_share_axis = true;
  }
  bool changed = false;
  for (size_t c = 0; c < columns.size(); ++c) {
    for (const std::string& facet_value : facet_values) {
      ChartPanel panel{Title(columns[c]), AxisTitle(columns[c]), {}};
      if (facet >= 0) {
        panel.title += ", " + std::string(kGridSettingsInOrder[static_cast<size_t>(facet)]->name) +
                       "=" + facet_value;
      }
      for (size_t g = 0; g < groups.size(); ++g) {
        if (facet >= 0 && groups[g].values[static_cast<size_t>(facet)] != facet_value) continue;
        const std::string name = facet >= 0 ? LabelWithout(e, groups[g], facet) : groups[g].label;
        ChartSeries s{name, facet >= 0 ? look[name] : static_cast<int>(g), {}, {}, {}, {}};
        // A group with fewer series than columns still gets its line, without points, so the other
        // groups keep their places.
        if (c < groups[g].series.size()) {
          for (const SummaryPoint& p : groups[g].series[c]) {
            if (p.generation < e.chart.from || (e.chart.to >= 0 && p.generation > e.chart.to))
              continue;
            // Generation 0 alone does not count as a change. Only points inside the charted range
            // are seen here, so a range without any later generation also leads to the empty note.
            changed |= p.generation > 0;
            s.x.push_back(static_cast<double>(p.generation));
            s.y.push_back(p.mean);
            // Used for "sd" and "se", which lie evenly around the mean; for "ci95" the ends come
            // ready from the summary.
            const double spread = e.chart.band == "se" ? p.se : p.sd;
            s.low.push_back(e.chart.band == "ci95" ? p.ci_low : p.mean - spread);
            s.high.push_back(e.chart.band == "ci95" ? p.ci_high : p.mean + spread);
          }
        }
        panel.series.push_back(std::move(s));
      }
      chart.panels.push_back(std::move(panel));
    }
  }
  if (!changed) chart.empty_note = "No generation change in any run: nothing to chart.";
  // Stops at the first file that fails, so the SVG may already be there when the PNG is reported.
  for (const char* suffix : {".svg", ".png"}) {
    const std::string path = (dir / (file_name + suffix)).string();
    const Status written = WriteChart(chart, path);
    if (!written) return "cannot write '" + path + "': " + written.Message();
  }
  return "";
}
