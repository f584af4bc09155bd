/*
 * Renders the lineage as CSV text: LineageHeader joins the names from LineageColumns, and
 * AppendLineageRow writes the cells. The two are matched only by position, so a column added to
 * one needs a cell at the same place in the other.
 */
#include "outputs/lineage_text.h"

#include "outputs/json_text.h"
#include "sim/settings_table.h"

const std::vector<std::string>& LineageColumns() {
  static const std::vector<std::string> kColumns = [] {
    std::vector<std::string> columns = {
        "id",         "ancestor_list", "origin_time",     "run",
        "generation", "kind",          "crossover_point", "mutated_genes"};
    for (const GeneField& gene : kGeneNames) columns.emplace_back(gene.column);
    columns.emplace_back("destruction_time");
    columns.emplace_back("fitness");
    return columns;
  }();
  return kColumns;
}

std::string LineageHeader() {
  std::string header;
  for (const std::string& column : LineageColumns()) {
    if (!header.empty()) header += ',';
    header += column;
  }
  header += '\n';
  return header;
}

void AppendLineageRow(std::string& out, const LineageRow& row) {
  AppendInt(out, row.id);
  out += ',';
  // Id 0 means no parent. Parents 3 and 5 give "[3,5]" with the quotes; 3 and 3 give [3], which
  // needs none.
  if (row.first_parent == 0) {
    out += "[NONE]";
  } else if (row.second_parent == 0 || row.second_parent == row.first_parent) {
    out += '[';
    AppendInt(out, row.first_parent);
    out += ']';
  } else {
    out += "\"[";
    AppendInt(out, row.first_parent);
    out += ',';
    AppendInt(out, row.second_parent);
    out += "]\"";
  }
  out += ',';
  AppendInt(out, row.origin_time);
  out += ',';
  AppendInt(out, row.run);
  out += ',';
  AppendInt(out, row.generation);
  out += ',';
  out += row.kind == kNative ? "native" : "stranger";
  out += ',';
  // A crossover point of 0 is written; -1 leaves the cell empty.
  if (row.crossover_point >= 0) AppendInt(out, row.crossover_point);
  out += ',';
  // Semicolons keep the list in one cell: a mask of 33 has bits 0 and 5 set and gives 0;5.
  bool first = true;
  for (int gene = 0; gene < 7; ++gene) {
    if ((row.mutated_genes & (1u << gene)) == 0) continue;
    if (!first) out += ';';
    out += static_cast<char>('0' + gene);  // one digit: genes 0..6
    first = false;
  }
  for (const double gene : row.genes) {
    out += ',';
    AppendReal(out, gene);
  }
  out += ',';
  if (row.has_destruction_time) AppendInt(out, row.destruction_time);
  out += ',';
  if (row.has_fitness) AppendInt(out, row.fitness);
}
