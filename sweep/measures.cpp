#include "sweep/measures.h"

#include <array>
#include <utility>

#include "outputs/generations.h"
#include "sweep/experiment.h"

namespace {

struct Gene {
  const char* name;  // as in the columns: mean_spd
  const char* says;
  const char* unit;
};
// The seven genes in the creature's order, as the columns name them.
constexpr std::array<Gene, 7> kGenes = {{
    {"spd", "the bound on each component of a creature's velocity", "pixels per frame"},
    {"rebound", "the speed a creature is given away from a wall it comes near", "pixels per frame"},
    {"acc", "the factor applied to every steering dose", ""},
    {"dll", "the steering dose toward a native neighbour out of contact", ""},
    {"hunt", "the steering dose toward a stranger neighbour out of contact", ""},
    {"cll", "the steering dose toward a neighbour of the same kind in contact (negative: a push)",
     ""},
    {"clash", "the steering dose toward a neighbour of the other kind in contact", ""},
}};

}  // namespace

Measure MeasureOf(const std::string& column) {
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
      {"measure", {"the name of the runner's column whose value this is", "", "string"}},
      {"value", {"the value of that column", "", "number"}},
  };
  for (const auto& [name, measure] : kFixed) {
    if (column == name) return measure;
  }
  for (const GridSetting& s : kGridSettingsInOrder) {
    if (column == s.name) {
      const bool whole = column == "PopulationSize" || column == "NeighbourCount";
      return {std::string("the setting ") + s.name + " of the run", "",
              whole ? "integer" : "number"};
    }
  }
  for (const Gene& g : kGenes) {
    const std::string name = g.name;
    if (column == "avg_" + name || column == "mean_" + name) {
      return {"the mean " + name + " gene of the natives: " + g.says, g.unit, "number"};
    }
    if (column == "sd_" + name) {
      return {"the population standard deviation of the " + name + " gene of the natives", g.unit,
              "number"};
    }
  }
  return {"", "", "number"};
}
