#pragma once
// How many lines of descent a population still holds: for each generation of a run, the
// number of distinct first-population natives that its natives descend from through first
// parents, worked out from the run's lineage table and its table of generations.

#include <cstdint>
#include <string>
#include <vector>

struct DiversityPoint {
  int64_t run = 0;
  int64_t generation = 0;
  int64_t first_ancestors = 0;
};

// `lineage` and `generations`: the texts of the runner's two tables of one run. Returns the
// points in the order of runs and generations, every generation of the generations table
// once; false with `error` (naming the file's line) when a table cannot be read.
bool FirstAncestors(const std::string& lineage, const std::string& generations,
                    std::vector<DiversityPoint>& points, std::string& error);
