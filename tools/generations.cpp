/*
 * Turns the state of a world into one row of numbers and writes such rows as lines of a CSV file.
 * MakeGenerationRow takes the snapshot, and GenerationsCsv::Add appends it after the header that
 * Open has written, so the order of the fields in Add must stay in step with the names in that
 * header.
 */
#include "tools/generations.h"

#include "sim/creature.h"
#include "tools/json_text.h"

GenerationRow MakeGenerationRow(int64_t run, int64_t frame, int64_t generation,
                                const World& world) {
  GenerationRow row;
  row.run = run;
  row.frame = frame;
  row.generation = generation;
  const int32_t count = world.Creatures != nullptr ? world.Settings.PopulationSize : 0;
  // Creatures are numbered from 1, so count itself is included; a world without creatures gives
  // count 0.
  for (int32_t i = 1; i <= count; ++i) {
    if ((*world.Creatures)[i]->Kind == kNative) ++row.natives;
  }
  row.total_fitness = world.TotalFitness;
  for (size_t k = 0; k < row.averages.size(); ++k) row.averages[k] = world.GeneStats[k].Average;
  return row;
}

bool GenerationsCsv::Open(const std::string& path) {
  if (!file_.Open(path, "generations")) return false;
  return file_.Write(
      "run,frame,generation,natives,total_fitness,avg_spd,avg_acc,avg_dll,avg_cll\n");
}

bool GenerationsCsv::Add(const GenerationRow& row) {
  line_.clear();
  AppendInt(line_, row.run);
  line_ += ',';
  AppendInt(line_, row.frame);
  line_ += ',';
  AppendInt(line_, row.generation);
  line_ += ',';
  AppendInt(line_, row.natives);
  line_ += ',';
  AppendReal(line_, row.total_fitness);
  for (const double average : row.averages) {
    line_ += ',';
    AppendReal(line_, average);
  }
  line_ += '\n';
  return file_.Write(line_);
}
