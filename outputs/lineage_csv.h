#pragma once
// The lineage's file (outputs/lineage_text.h): one row a line, written as each creature
// leaves, so the file always ends with a whole line.

#include <string>

#include "outputs/lineage.h"
#include "outputs/lineage_text.h"
#include "platform/output_file.h"

class LineageCsv {
 public:
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool Add(const LineageRow& row);
  bool Close() { return file_.Close(); }
  void Discard() { file_.Discard(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  OutputFile file_;
  std::string line_;
};
