#pragma once
// The lineage as a phylogeny table of the ALife Data Standards: `id`, `ancestor_list` and
// `origin_time` first, then what this program knows of each creature. One row a line,
// written as each creature leaves, so the file always ends with a whole line.

#include <string>
#include <vector>

#include "outputs/lineage.h"
#include "outputs/output_file.h"

const std::vector<std::string>& LineageColumns();

// The header line, its line end included.
std::string LineageHeader();
// The row as a CSV line without its line end. An ancestor list of two parents holds a
// comma and is quoted, as CSV readers expect.
void AppendLineageRow(std::string& out, const LineageRow& row);

class LineageCsv {
 public:
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool Add(const LineageRow& row);
  bool Close() { return file_.Close(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  OutputFile file_;
  std::string line_;
};
