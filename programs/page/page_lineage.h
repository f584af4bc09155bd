#pragma once
// The page's lineage: the recorder watching the program, the table so far for the page's
// Lineage download (the same bytes the runner writes for the same run ended at the same
// frame), and the rows that the inspector and its Ancestry view ask for.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "outputs/lineage.h"

class PageLineage : public LineageSink {
 public:
  PageLineage() : recorder_(*this, false) {}

  // To be told first of everything the program does.
  RunObserver& Recorder() { return recorder_; }
  void Add(const LineageRow& row) override;

  // The table as the runner would write it if the program ended now: the rows of those
  // gone, then the living's without a destruction time.
  std::string Table() const;
  // A creature of the live run as JSON ("null" when there is none): by its slot in the
  // population, or by its id.
  std::string OfSlot(int32_t slot) const;
  std::string OfId(int64_t id) const;

 private:
  LineageRecorder recorder_;
  std::string gone_text_;
  std::unordered_map<int64_t, LineageRow> gone_;  // of the live run, by id
};

// The program's one, watched from its start.
PageLineage& ThePageLineage();

// The row as JSON: {"id":..,"run":..,"generation":..,"kind":"native","parents":[..],
// "crossover":k or null,"mutated":[..],"genes":[..],"origin":frame,"end":frame or null,
// "fitness":value or null}.
std::string LineageRowJson(const LineageRow& row);
