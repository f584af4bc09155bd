#pragma once
// The description of an experiment's tables as a Frictionless Data "tabular data
// package" (datapackage.json): each table's path, and for each column its name, type,
// meaning and unit, so that tidy tools and archives read the tables without a guess.

#include <string>
#include <vector>

struct TableFile {
  std::string name;  // "summary"
  std::string path;  // "summary.csv", beside datapackage.json
  std::string description;
  std::vector<std::string> columns;
};

// `name`: the package's name, lower case letters, digits, "-", "_" and "." only (others
// become "-").
std::string DataPackageJson(const std::string& name, const std::string& title,
                            const std::vector<TableFile>& tables);
