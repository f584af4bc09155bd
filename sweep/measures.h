#pragma once
// What each column of an experiment's tables means, in which unit and of which type: for
// the tables' data package (datapackage.json) and the charts' axis titles.

#include <string>

struct Measure {
  std::string description;
  std::string unit;  // "" where none applies
  const char* type;  // "integer", "number" or "string", as a data package names them
};

// A column of the runner's generations table ("avg_spd", "fitness_mean") or one of the
// collected tables' own ("task", "seed", a setting's name).
Measure MeasureOf(const std::string& column);
