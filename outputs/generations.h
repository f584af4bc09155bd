#pragma once
// One row per population made and per generation change: the course of the genes and of
// the fitnesses, as a table that spreadsheets, R and pandas read.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "sim/world.h"

// The fitnesses of the natives of a generation that has just ended, as they earned them
// (before the generation change raises the least fit to 0 for the roulette).
struct FitnessSummary {
  int32_t best = 0;
  double mean = 0;
  int32_t low = 0;
  int32_t count = 0;  // natives summed; 0 leaves the summary empty
};

// Worked out at the start of a generation change, when only natives are left.
FitnessSummary SummariseFitness(const World& world);

struct GenerationRow {
  int64_t run = 0;         // from 1, counting the populations made by setup screens
  int64_t frame = 0;       // frames drawn before the population, or the frame of the change
  int64_t generation = 0;  // 0 for the population made at the start of the run
  int32_t natives = 0;
  // The World's TotalFitness after this generation change; 0 in a population's first row,
  // where no change of this run has worked one out.
  double total_fitness = 0;
  std::array<double, 4> averages{};  // Spd, Acc, Dll, Cll, as the panel shows them
  int32_t strangers = 0;             // alive when the row is taken
  bool has_fitness = false;          // false in the rows of generation 0
  FitnessSummary ended;              // of the generation that just ended
  Genome gene_mean{};                // over the natives alive, genes 0..6
  Genome gene_sd{};                  // population standard deviation, likewise
};

// `ended`: the summary of the generation that ended, or null for a new population.
GenerationRow MakeGenerationRow(int64_t run, int64_t frame, int64_t generation, const World& world,
                                const FitnessSummary* ended);

// The header's column names, in order: the first nine as they have always been, then the
// strangers, the fitnesses and the mean and standard deviation of each gene.
const std::vector<std::string>& GenerationColumns();

// The CSV file; the header is written at Open.
class GenerationsCsv {
 public:
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool Add(const GenerationRow& row);
  bool Close() { return file_.Close(); }
  void Discard() { file_.Discard(); }
  const std::string& Error() const { return file_.Error(); }

  // The row as a CSV line without its line end, for tests and the sweep's tables.
  static void AppendRow(std::string& out, const GenerationRow& row);

 private:
  OutputFile file_;
  std::string line_;
};
