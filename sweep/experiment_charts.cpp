#include "sweep/experiment_charts.h"

#include "outputs/charts.h"
#include "outputs/generations.h"

namespace {

std::string Title(const std::string& column) {
  if (column == "fitness_mean") return "Mean fitness of the ended generation";
  std::string gene = column.substr(column.find('_') + 1);
  if (!gene.empty()) gene[0] = static_cast<char>(gene[0] - 'a' + 'A');
  return "Mean " + gene;
}

}  // namespace

std::vector<std::string> ChartedColumns() {
  std::vector<std::string> columns = {"fitness_mean"};
  for (const char* gene : kGeneColumnNames) columns.push_back(std::string("mean_") + gene);
  return columns;
}

namespace {

// The title and the settings every run shares, as every chart of the experiment shows them.
Chart ExperimentChart(const std::filesystem::path& dir, const Experiment& e) {
  Chart chart;
  chart.title = !e.description.empty() ? e.description : "Experiment " + dir.filename().string();
  chart.subtitle = std::to_string(e.frames) + " frames, " + std::to_string(e.seeds.size()) +
                   " seed" + (e.seeds.size() == 1 ? "" : "s") + " a setting";
  for (int i = 0; i < kGridSettings; ++i) {
    const auto& values = e.grid[static_cast<size_t>(i)];
    if (values.size() == 1) {
      chart.subtitle += ", " + std::string(kGridSettingsInOrder[static_cast<size_t>(i)].name) +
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
  chart.band_note = "lines: mean across seeds; bands: ± 1 standard deviation";
  return chart;
}

// A panel of one column of the groups' summaries; `changed` is set when it reaches past
// generation 0.
ChartPanel Panel(const std::string& title, const std::string& column, size_t c,
                 const std::vector<SummaryGroup>& groups, bool& changed) {
  ChartPanel panel{title, column, {}};
  for (size_t g = 0; g < groups.size(); ++g) {
    ChartSeries s{groups[g].label, static_cast<int>(g), {}, {}, {}, {}};
    if (c < groups[g].series.size()) {
      for (const SummaryPoint& p : groups[g].series[c]) {
        changed |= p.generation > 0;
        s.x.push_back(static_cast<double>(p.generation));
        s.y.push_back(p.mean);
        s.low.push_back(p.mean - p.sd);
        s.high.push_back(p.mean + p.sd);
      }
    }
    panel.series.push_back(std::move(s));
  }
  return panel;
}

std::string WriteBoth(const Chart& chart, const std::filesystem::path& dir, const char* name) {
  for (const char* suffix : {".svg", ".png"}) {
    const std::string path = (dir / (std::string(name) + suffix)).string();
    const std::string error = WriteChart(chart, path);
    if (!error.empty()) return "cannot write '" + path + "': " + error;
  }
  return "";
}

}  // namespace

std::string WriteExperimentCharts(const std::filesystem::path& dir, const Experiment& e,
                                  const std::vector<SummaryGroup>& groups) {
  Chart chart = ExperimentChart(dir, e);
  bool changed = false;
  const std::vector<std::string> columns = ChartedColumns();
  for (size_t c = 0; c < columns.size(); ++c) {
    chart.panels.push_back(Panel(Title(columns[c]), columns[c], c, groups, changed));
  }
  if (!changed) chart.empty_note = "No generation change in any run: nothing to chart.";
  return WriteBoth(chart, dir, "chart");
}

std::string WriteDiversityChart(const std::filesystem::path& dir, const Experiment& e,
                                const std::vector<SummaryGroup>& groups) {
  Chart chart = ExperimentChart(dir, e);
  bool changed = false;
  chart.panels.push_back(
      Panel("First-population ancestors still represented", "first_ancestors", 0, groups, changed));
  if (!changed) chart.empty_note = "No generation change in any run: nothing to chart.";
  return WriteBoth(chart, dir, "diversity");
}
