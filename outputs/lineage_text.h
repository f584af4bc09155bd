#pragma once
// The lineage as the text of a phylogeny table of the ALife Data Standards: `id`, `ancestor_list`
// and `origin_time` first, then what this program knows of each creature. One row a line.

#include <string>
#include <vector>

#include "outputs/lineage.h"

const std::vector<std::string>& LineageColumns();

// The header line, its line end included.
std::string LineageHeader();
// The row as a CSV line without its line end. An ancestor list of two parents holds a
// comma and is quoted, as CSV readers expect.
void AppendLineageRow(std::string& out, const LineageRow& row);
