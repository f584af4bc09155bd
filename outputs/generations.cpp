/*
 * Condenses the world's population into one row per generation and writes the rows as CSV.
 * SummariseFitness measures the fitness of the natives, and MakeGenerationRow can take such a
 * summary along with the counts, averages and gene statistics it reads from the world itself.
 * GenerationsCsv writes the header once in Open, then one line per Add. GenerationColumns and
 * AppendRow must list the same fields in the same order, as nothing checks one against the other.
 */
#include "outputs/generations.h"

#include <algorithm>
#include <cmath>

#include "outputs/json_text.h"
#include "sim/creature.h"
#include "sim/settings_table.h"

namespace {

// The clamp keeps the slot loops within 1 to kMaxPopulation whatever the setting says; without
// creatures they do not run at all.
int32_t LiveCount(const World& world) {
  return world.Creatures != nullptr ? std::clamp(world.Settings.PopulationSize, 0, kMaxPopulation)
                                    : 0;
}

// A real that a sound run always has; a column left empty otherwise, as CSV readers expect
// of a missing value.
void AppendCsvReal(std::string& out, double value) {
  if (std::isfinite(value)) AppendReal(out, value);
}

}  // namespace

FitnessSummary SummariseFitness(const World& world) {
  FitnessSummary summary;
  double sum = 0;
  const int32_t count = LiveCount(world);
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& creature = *(*world.Creatures)[i];
    if (creature.Kind != kNative) continue;
    const int32_t fitness = creature.FitnessOfScores();
    // The first native sets both best and low, so negative scores need no special starting value.
    if (summary.count == 0 || fitness > summary.best) summary.best = fitness;
    if (summary.count == 0 || fitness < summary.low) summary.low = fitness;
    sum += fitness;  // exact: 35 values of 32 bits
    ++summary.count;
  }
  if (summary.count > 0) summary.mean = sum / summary.count;
  return summary;
}

// Genes are summed over natives only; strangers are just counted. The ended summary may be null or
// empty, and the row then carries no fitness of an ended generation.
GenerationRow MakeGenerationRow(int64_t run, int64_t frame, int64_t generation, const World& world,
                                const FitnessSummary* ended) {
  GenerationRow row;
  row.run = run;
  row.frame = frame;
  row.generation = generation;
  const int32_t count = LiveCount(world);
  Genome sum{};
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& creature = *(*world.Creatures)[i];
    if (creature.Kind != kNative) {
      ++row.strangers;
      continue;
    }
    ++row.natives;
    for (size_t g = 0; g < sum.size(); ++g) sum[g] += creature.Genes[g];
  }
  // The World keeps the value of the program's last generation change, which in a new
  // population's row belongs to the run before.
  row.total_fitness = generation == 0 ? 0 : world.TotalFitness;
  for (size_t k = 0; k < row.averages.size(); ++k) row.averages[k] = world.GeneStats[k].Average;
  if (ended != nullptr && ended->count > 0) {
    row.has_fitness = true;
    row.ended = *ended;
  }
  // Mean first, then the deviations from it: two passes in slot order, the same on every
  // machine.
  Genome squares{};
  // With no natives this divides zero by zero, and the CSV field stays empty because AppendCsvReal
  // skips a NaN.
  for (size_t g = 0; g < sum.size(); ++g) row.gene_mean[g] = sum[g] / row.natives;
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& creature = *(*world.Creatures)[i];
    if (creature.Kind != kNative) continue;
    for (size_t g = 0; g < squares.size(); ++g) {
      const double d = creature.Genes[g] - row.gene_mean[g];
      squares[g] += d * d;
    }
  }
  // Divides by the number of natives, not by one less: genes 2 and 4 have mean 3, squares summing
  // to 2, and a deviation of 1.
  for (size_t g = 0; g < squares.size(); ++g) row.gene_sd[g] = std::sqrt(squares[g] / row.natives);
  return row;
}

const std::vector<std::string>& GenerationColumns() {
  static const std::vector<std::string> kColumns = [] {
    std::vector<std::string> columns = {
        "run",          "frame",        "generation", "natives", "total_fitness",
        "avg_spd",      "avg_acc",      "avg_dll",    "avg_cll", "strangers",
        "fitness_best", "fitness_mean", "fitness_low"};
    // Each gene adds its mean and deviation side by side, as AppendRow's last loop writes them.
    for (const GeneField& gene : kGeneNames) {
      columns.push_back(std::string("mean_") + gene.column);
      columns.push_back(std::string("sd_") + gene.column);
    }
    return columns;
  }();
  return kColumns;
}

bool GenerationsCsv::Open(const std::string& path) {
  if (!file_.Open(path, "generations")) return false;
  std::string header;
  for (const std::string& column : GenerationColumns()) {
    if (!header.empty()) header += ',';
    header += column;
  }
  header += '\n';
  return file_.Write(header);
}

// Adds no line end; Add does that.
void GenerationsCsv::AppendRow(std::string& out, const GenerationRow& row) {
  AppendInt(out, row.run);
  out += ',';
  AppendInt(out, row.frame);
  out += ',';
  AppendInt(out, row.generation);
  out += ',';
  AppendInt(out, row.natives);
  out += ',';
  AppendReal(out, row.total_fitness);
  for (const double average : row.averages) {
    out += ',';
    AppendReal(out, average);
  }
  out += ',';
  AppendInt(out, row.strangers);
  out += ',';
  // A missing fitness still gets its comma, so the later columns keep their places.
  if (row.has_fitness) AppendInt(out, row.ended.best);
  out += ',';
  if (row.has_fitness) AppendCsvReal(out, row.ended.mean);
  out += ',';
  if (row.has_fitness) AppendInt(out, row.ended.low);
  for (size_t g = 0; g < row.gene_mean.size(); ++g) {
    out += ',';
    AppendCsvReal(out, row.gene_mean[g]);
    out += ',';
    AppendCsvReal(out, row.gene_sd[g]);
  }
}

bool GenerationsCsv::Add(const GenerationRow& row) {
  // The buffer is kept between rows to reuse its memory, and each row goes out in one Write, line
  // end included.
  line_.clear();
  AppendRow(line_, row);
  line_ += '\n';
  return file_.Write(line_);
}
