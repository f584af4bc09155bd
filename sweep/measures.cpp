/*
 * Turns a column name into its description, unit and data type by trying three sources in order: a
 * fixed table of exact names, then the grid settings, then the gene names behind a prefix. The
 * first match returns, so a setting named like a fixed column would never be reached. A name that
 * matches nothing still gets an answer, with empty texts and the type "number", so the caller sees
 * an unknown column only by its empty description.
 */
#include "sweep/measures.h"

#include <array>
#include <utility>

#include "outputs/generations.h"
#include "sim/settings_table.h"
#include "sweep/experiment.h"

namespace {

// What each of the seven genes does, in the creature's order (kGeneNames).
constexpr std::array<const char*, 7> kGeneSays = {{
    "the bound on each component of a creature's velocity",
    "the speed a creature is given away from a wall it comes near",
    "the factor applied to every steering dose",
    "the steering dose toward a native neighbour out of contact",
    "the steering dose toward a stranger neighbour out of contact",
    "the steering dose toward a neighbour of the same kind in contact (negative: a push)",
    "the steering dose toward a neighbour of the other kind in contact",
}};
// MeasureOf indexes both arrays with one counter, so their sizes must agree. The order is not
// checked: two swapped sentences would still compile and describe the wrong genes.
static_assert(kGeneSays.size() == kGeneNames.size());

}  // namespace

Measure MeasureOf(const std::string& column) {
  // Built once, on the first call; a match returns a copy, so callers can't alter the table.
  static const std::pair<const char*, Measure> kFixed[] = {
      {"task", {"the run's number in the experiment, from 1", "", "integer"}},
      {"seed", {"the starting state of the random source (the runner's --seed)", "", "integer"}},
      {"run", {"the run of the program, from 1 (one per population made)", "", "integer"}},
      {"frame",
       {"the frame in whose step the generation changed (0 for the first population)", "frames",
        "integer"}},
      {"generation",
       {"the generation: 0 for the first population, then one more at each change", "", "integer"}},
      {"natives", {"the natives alive after the change", "creatures", "integer"}},
      {"strangers", {"the strangers alive when the row was taken", "creatures", "integer"}},
      {"total_fitness",
       {"the sum of the fitnesses of the change, the least fit raised to 0: the roulette's range",
        "points", "number"}},
      {"fitness_best",
       {"the highest fitness of the generation that ended (empty in generation 0)", "points",
        "integer"}},
      {"fitness_mean",
       {"the mean fitness of the generation that ended (empty in generation 0)", "points",
        "number"}},
      {"fitness_low",
       {"the lowest fitness of the generation that ended (empty in generation 0)", "points",
        "integer"}},
      {"first_ancestors",
       {"the first-population natives that the generation's natives still descend from through "
        "first parents",
        "creatures", "integer"}},
      {"measure", {"the name of the runner's column whose value this is", "", "string"}},
      {"value", {"the value of that column", "", "number"}},
  };
  for (const auto& [name, measure] : kFixed) {
    if (column == name) return measure;
  }
  for (const SettingField* s : kGridSettingsInOrder) {
    if (column == s->name) {
      // The type follows the setting's own Integer(), while the unit stays empty.
      return {std::string("the setting ") + s->name + " of the run", "",
              s->Integer() ? "integer" : "number"};
    }
  }
  for (size_t i = 0; i < kGeneNames.size(); ++i) {
    const GeneField& g = kGeneNames[i];
    const std::string name = g.column;
    // Both prefixes name the same mean, so avg_spd and mean_spd get one description. The whole
    // name must match, not just its prefix.
    if (column == "avg_" + name || column == "mean_" + name) {
      return {"the mean " + name + " gene of the natives: " + kGeneSays[i], g.unit, "number"};
    }
    if (column == "sd_" + name) {
      return {"the population standard deviation of the " + name + " gene of the natives", g.unit,
              "number"};
    }
  }
  return {"", "", "number"};
}
