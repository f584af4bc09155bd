#pragma once
// One row per population made and per generation change: the course of the gene averages.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/world.h"
#include "tools/output_file.h"

struct GenerationRow {
  int64_t run = 0;         // from 1, counting the populations made by setup screens
  int64_t frame = 0;       // frames drawn before the population, or the frame of the change
  int64_t generation = 0;  // 0 for the population made at the start of the run
  int32_t natives = 0;
  double total_fitness = 0;
  std::array<double, 4> averages{};  // Spd, Acc, Dll, Cll
};

GenerationRow MakeGenerationRow(int64_t run, int64_t frame, int64_t generation, const World& world);

// The CSV file; the header is written at Open.
class GenerationsCsv {
 public:
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool Add(const GenerationRow& row);
  bool Close() { return file_.Close(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  OutputFile file_;
  std::string line_;
};
