#include "outputs/trace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "outputs/json_text.h"
#include "outputs/settings_json.h"
#include "platform/bits_of.h"
#include "platform/random.h"
#include "sim/creature.h"

namespace {

// The slots of the population sorted by creature, so that each neighbour's slot is found
// by a binary search instead of a walk through the population.
class SlotTable {
 public:
  explicit SlotTable(const World& world, int32_t count) : count_(count) {
    for (int32_t i = 1; i <= count; ++i) {
      entries_[static_cast<size_t>(i - 1)] = {Key((*world.Creatures)[i]), i};
    }
    std::sort(entries_.begin(), entries_.begin() + count_);
  }
  // The first slot (from 1) that holds `creature`, or 0 if none does.
  int32_t SlotOf(const Creature* creature) const {
    const auto end = entries_.begin() + count_;
    const auto at = std::lower_bound(entries_.begin(), end, std::pair(Key(creature), int32_t{0}));
    return at != end && at->first == Key(creature) ? at->second : 0;
  }

 private:
  // Addresses as numbers: they are ordered as a whole, unlike pointers to distinct objects.
  static uintptr_t Key(const Creature* creature) { return reinterpret_cast<uintptr_t>(creature); }
  std::array<std::pair<uintptr_t, int32_t>, kMaxPopulation> entries_{};
  int32_t count_;
};

}  // namespace

const std::string& TraceGeneCache::Text(int32_t slot, const Genome& genes) {
  Entry& entry = entries_[static_cast<size_t>(slot - 1)];
  std::array<uint64_t, 7> bits;
  for (size_t g = 0; g < bits.size(); ++g) bits[g] = BitsOf(genes[g]);
  if (!entry.valid || entry.bits != bits) {
    entry.bits = bits;
    entry.valid = true;
    entry.text.clear();
    for (size_t g = 0; g < genes.size(); ++g) {
      if (g > 0) entry.text += ',';
      AppendReal(entry.text, genes[g]);
    }
  }
  return entry.text;
}

void TraceWriter::AppendCreatures(std::string& out, const World& world, bool with_fitness) {
  TraceGeneCache cache;
  AppendCreatures(out, world, with_fitness, cache);
}

void TraceWriter::AppendCreatures(std::string& out, const World& world, bool with_fitness,
                                  TraceGeneCache& genes) {
  out += '[';
  // No population array exists before the first population is made.
  const int32_t count =
      world.Creatures != nullptr ? std::clamp(world.Settings.PopulationSize, 0, kMaxPopulation) : 0;
  const SlotTable slots(world, count);
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& c = *(*world.Creatures)[i];
    if (i > 1) out += ',';
    out += "{\"kind\":";
    AppendInt(out, c.Kind);
    out += ",\"colour\":";
    AppendInt(out, c.Colour);
    out += ",\"energy\":";
    AppendInt(out, c.Energy);
    out += ",\"safety\":";
    AppendInt(out, c.Safety);
    if (with_fitness) {
      out += ",\"fitness\":";
      AppendInt(out, c.Fitness);
    }
    out += ",\"x\":";
    AppendReal(out, c.X);
    out += ",\"y\":";
    AppendReal(out, c.Y);
    out += ",\"px\":";
    AppendReal(out, c.PrevX);
    out += ",\"py\":";
    AppendReal(out, c.PrevY);
    out += ",\"vx\":";
    AppendReal(out, c.VX);
    out += ",\"vy\":";
    AppendReal(out, c.VY);
    out += ",\"genes\":[";
    out += genes.Text(i, c.Genes);
    out += "],\"neighbours\":[";
    for (int32_t j = 1; j <= world.Settings.NeighbourCount; ++j) {
      if (j > 1) out += ',';
      AppendInt(out, slots.SlotOf(c.Neighbours[j]));
    }
    out += "]}";
  }
  out += ']';
}

bool TraceWriter::Start(int64_t frames_before, const World& world) {
  line_.assign("{\"type\":\"start\",\"frame\":");
  AppendInt(line_, frames_before);
  line_ += ",\"settings\":";
  AppendSettingsJson(line_, world.Settings);
  line_ += ",\"auto\":";
  AppendBool(line_, world.AutoMode);
  line_ += ",\"rng\":";
  AppendInt(line_, RandomState());
  line_ += ",\"pop\":";
  AppendInt(line_, world.Settings.PopulationSize);
  line_ += ",\"creatures\":";
  AppendCreatures(line_, world, false, genes_);
  line_ += "}\n";
  return file_.Write(line_);
}

bool TraceWriter::Frame(int64_t frame, int64_t generation, const World& world) {
  line_.assign("{\"type\":\"frame\",\"frame\":");
  AppendInt(line_, frame);
  line_ += ",\"pop\":";
  AppendInt(line_, world.Settings.PopulationSize);
  line_ += ",\"auto\":";
  AppendBool(line_, world.AutoMode);
  line_ += ",\"generation_over\":";
  AppendBool(line_, world.GenerationOver);
  line_ += ",\"generation\":";
  AppendInt(line_, generation);
  line_ += ",\"total_fitness\":";
  AppendReal(line_, world.TotalFitness);
  line_ += ",\"rng\":";
  AppendInt(line_, RandomState());
  line_ += ",\"creatures\":";
  AppendCreatures(line_, world, true, genes_);
  line_ += "}\n";
  return file_.Write(line_);
}

bool TraceWriter::End(int64_t frames, std::string_view reason, std::string_view digest) {
  line_.assign("{\"type\":\"end\",\"frame\":");
  AppendInt(line_, frames);
  line_ += ",\"reason\":\"";
  line_ += reason;
  line_ += '"';
  // A string: a JavaScript number holds only 53 of its 64 bits.
  if (!digest.empty()) {
    line_ += ",\"digest\":\"";
    line_ += digest;
    line_ += '"';
  }
  line_ += "}\n";
  return file_.Write(line_);
}
