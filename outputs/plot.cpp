/*
 * Builds the chart of a run from the rows gathered while it ran and hands it to WriteChart.
 * SettingsLine supplies the subtitle, and the rows then fill one fitness panel and a panel per
 * gene. A row of generation 0 opens a new series in each panel, and the rows after it add points
 * to the newest series, so rows must come in the order they were made. When charts are compiled
 * out, the writer returns a failure at once.
 */
#include "outputs/plot.h"

#include <cmath>

#if defined(EVOFIELD_HAVE_CHARTS)
#include "outputs/charts.h"
#endif
#include "outputs/json_text.h"
#include "sim/settings_table.h"

std::string SettingsLine(const Settings& s) {
  std::string line;
  // The edited settings, the two counts first.
  for (const bool integers : {true, false}) {
    for (const SettingField* field : EditedSettings()) {
      // The first pass takes the integer fields and the second the real ones, each in table order.
      // The type also says which of the two member pointers may be followed.
      if (field->Integer() != integers) continue;
      line += line.empty() ? "" : " ";
      line += field->name;
      line += '=';
      if (integers) {
        line += std::to_string(s.*field->integer_member);
      } else {
        AppendReal(line, s.*field->real_member);
      }
    }
  }
  return line;
}

bool ChartsAvailable() {
#if defined(EVOFIELD_HAVE_CHARTS)
  return true;
#else
  return false;
#endif
}

Status WriteGenerationPlot(const std::string& path, const std::vector<GenerationRow>& rows,
                           const std::vector<Settings>& populations, uint32_t seed,
                           const WholeFileAbandon& abandon) {
#if !defined(EVOFIELD_HAVE_CHARTS)
  (void)path, (void)rows, (void)populations, (void)seed, (void)abandon;
  return Status::Failure("this build draws no charts");
#else
  Chart chart;
  chart.title = "Fitness and genes by generation";
  chart.subtitle = "seed " + std::to_string(seed);
  // A single population is described without a number. With several, the first three are numbered
  // and the rest shortened: five populations give runs 1, 2 and 3 and then "; ...".
  if (populations.size() == 1) chart.subtitle += "; " + SettingsLine(populations.front());
  for (size_t i = 0; i < populations.size() && i < 3 && populations.size() > 1; ++i) {
    chart.subtitle += "; run " + std::to_string(i + 1) + ": " + SettingsLine(populations[i]);
  }
  if (populations.size() > 3) chart.subtitle += "; ...";
  chart.x_title = "generation";
  chart.band_note = "bands: lowest to best fitness; mean ± 1 sd of a gene over the natives";
  bool changed = false;
  // A generation 0 row is just a starting point, so without a later row there is no course to
  // draw. A chart holding just a note is still written then, and a path that cannot be written is
  // still reported.
  for (const GenerationRow& row : rows) changed |= row.generation > 0;
  if (!changed) {
    chart.empty_note = rows.empty() ? "No population was made: nothing to chart."
                                    : "No generation change in this run: nothing to chart "
                                      "over generations.";
    return WriteChart(chart, path, abandon);
  }
  ChartPanel fitness{"Fitness of the ended generation", "fitness (points)", {}};
  std::vector<ChartPanel> genes;
  for (const GeneField& gene : kGeneNames) {
    const std::string unit =
        std::string(gene.unit).empty() ? "" : std::string(" (") + gene.unit + ")";
    genes.push_back({gene.title, std::string("mean ") + gene.title + unit, {}});
  }
  for (const GenerationRow& row : rows) {
    if (row.generation == 0) {
      // A new population: a new line in every panel.
      const auto run = static_cast<int>(fitness.series.size());
      const std::string name = "run " + std::to_string(row.run);
      // The number is the count of series before this one, so the first population gets 0, and the
      // same number in every panel.
      fitness.series.push_back({name, run, {}, {}, {}, {}});
      for (ChartPanel& p : genes) p.series.push_back({name, run, {}, {}, {}, {}});
    }
    // Rows ahead of the first generation 0 row have no series to join, and back() on an empty
    // vector is undefined. The gene panels gain series together with the fitness panel, so this
    // one test covers them too.
    if (fitness.series.empty()) continue;
    const auto x = static_cast<double>(row.generation);
    // A row without fitness adds a point to the genes alone, so the fitness line can have fewer
    // points than theirs. Each series therefore carries its own x values.
    if (row.has_fitness) {
      ChartSeries& f = fitness.series.back();
      f.x.push_back(x);
      f.y.push_back(row.ended.mean);
      f.low.push_back(row.ended.low);
      f.high.push_back(row.ended.best);
    }
    // The panels were made in the order of kGeneNames, and gene_mean and gene_sd are read by the
    // same index, so the orders must agree. A mean of 4 with a deviation of 1 gives a band from 3
    // to 5.
    for (size_t g = 0; g < genes.size(); ++g) {
      ChartSeries& s = genes[g].series.back();
      s.x.push_back(x);
      s.y.push_back(row.gene_mean[g]);
      s.low.push_back(row.gene_mean[g] - row.gene_sd[g]);
      s.high.push_back(row.gene_mean[g] + row.gene_sd[g]);
    }
  }
  chart.panels.push_back(std::move(fitness));
  for (ChartPanel& p : genes) chart.panels.push_back(std::move(p));
  return WriteChart(chart, path, abandon);
#endif
}
