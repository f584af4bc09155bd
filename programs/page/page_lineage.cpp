/*
 * Keeps the rows of creatures that have gone and answers the page's questions about them and about
 * the living. Rows arrive through Add, which stores each one twice: as finished table text and in
 * a map by id. Table, OfSlot and OfId join that store with what the recorder knows of the living,
 * and the exported functions at the end pass their answers to the page through the single shared
 * instance.
 */
#include "programs/page/page_lineage.h"

#include <emscripten.h>

#include "outputs/json_text.h"
#include "outputs/lineage_text.h"
#include "sim/world.h"

void PageLineage::Add(const LineageRow& row) {
  // The text grows across runs and is never cleared, unlike the map, so the table keeps the rows
  // of earlier runs.
  AppendLineageRow(gone_text_, row);
  gone_text_ += '\n';
  // A new run forgets the ones before: its ids begin again.
  if (!gone_.empty() && gone_.begin()->second.run != row.run) gone_.clear();
  gone_[row.id] = row;
}

std::string PageLineage::Table() const {
  std::string text = LineageHeader() + gone_text_;
  for (const LineageRow& row : recorder_.LivingRows()) {
    AppendLineageRow(text, row);
    text += '\n';
  }
  return text;
}

std::string PageLineage::OfSlot(int32_t slot) const {
  // Slots count from 1, so 0 is refused along with anything above the population size, before the
  // array is indexed.
  if (!recorder_.InRun() || TheWorld.Creatures == nullptr || slot < 1 ||
      slot > TheWorld.Settings.PopulationSize) {
    return "null";
  }
  const LineageRow* row = recorder_.Living(*(*TheWorld.Creatures)[slot]);
  return row != nullptr ? LineageRowJson(*row) : "null";
}

std::string PageLineage::OfId(int64_t id) const {
  if (!recorder_.InRun()) return "null";
  for (const LineageRow& row : recorder_.LivingRows()) {
    if (row.id == id) return LineageRowJson(row);
  }
  const auto gone = gone_.find(id);
  // The map is emptied only when the first row of a new run arrives. Until then it still holds the
  // previous run's rows, and the run check keeps an old creature from answering for a reused id.
  return gone != gone_.end() && gone->second.run == recorder_.Run() ? LineageRowJson(gone->second)
                                                                    : "null";
}

std::string LineageRowJson(const LineageRow& row) {
  std::string out = "{\"id\":";
  AppendInt(out, row.id);
  out += ",\"run\":";
  AppendInt(out, row.run);
  out += ",\"generation\":";
  AppendInt(out, row.generation);
  out += row.kind == kNative ? ",\"kind\":\"native\"" : ",\"kind\":\"stranger\"";
  out += ",\"parents\":[";
  // A parent id of 0 means none. Parents 5 and 5 give [5], and 5 and 8 give [5,8].
  if (row.first_parent != 0) {
    AppendInt(out, row.first_parent);
    if (row.second_parent != 0 && row.second_parent != row.first_parent) {
      out += ',';
      AppendInt(out, row.second_parent);
    }
  }
  out += "],\"crossover\":";
  // Zero is a real crossover point; only a negative value becomes null.
  if (row.crossover_point >= 0) {
    AppendInt(out, row.crossover_point);
  } else {
    out += "null";
  }
  out += ",\"mutated\":[";
  bool first = true;
  for (int gene = 0; gene < 7; ++gene) {
    // Bit g stands for gene g: a mask of 5 has bits 0 and 2 set and gives [0,2].
    if ((row.mutated_genes & (1u << gene)) == 0) continue;
    if (!first) out += ',';
    out += static_cast<char>('0' + gene);
    first = false;
  }
  out += "],\"genes\":[";
  for (size_t g = 0; g < row.genes.size(); ++g) {
    if (g > 0) out += ',';
    AppendReal(out, row.genes[g]);
  }
  out += "],\"origin\":";
  AppendInt(out, row.origin_time);
  out += ",\"end\":";
  if (row.has_destruction_time) {
    AppendInt(out, row.destruction_time);
  } else {
    out += "null";
  }
  out += ",\"fitness\":";
  if (row.has_fitness) {
    AppendInt(out, row.fitness);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

PageLineage& ThePageLineage() {
  static PageLineage lineage;
  return lineage;
}

// Called by the page directly while the program sleeps at a frame boundary; each answer
// stays valid until the next call of the same function.
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_lineage_table() {
  static std::string text;
  text = ThePageLineage().Table();
  return text.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_lineage_of_slot(int slot) {
  static std::string text;
  text = ThePageLineage().OfSlot(slot);
  return text.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* evofield_lineage_of_id(int id) {
  static std::string text;
  text = ThePageLineage().OfId(id);
  return text.c_str();
}
