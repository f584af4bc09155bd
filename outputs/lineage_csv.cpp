/*
 * Writes lineage rows through a reused buffer, header first, each with its line end.
 */
#include "outputs/lineage_csv.h"

bool LineageCsv::Open(const std::string& path) {
  return file_.Open(path, "lineage") && file_.Write(LineageHeader());
}

bool LineageCsv::Add(const LineageRow& row) {
  line_.clear();
  AppendLineageRow(line_, row);
  line_ += '\n';
  return file_.Write(line_);
}
