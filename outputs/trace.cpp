/*
 * Turns the world's state into one line of JSON per call and hands it to the output file. Start,
 * Frame and End build their text in the shared line_, and the first two pass the population
 * through AppendCreatures. Numbers that stay alike between frames are copied from a TraceTextCache
 * instead of being formatted again. Stored bits decide whether an old text still fits, so one
 * cache can serve several populations in turn. SeeSlots has to run before SlotOf turns neighbour
 * pointers into slot numbers.
 */
#include "outputs/trace.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "outputs/json_text.h"
#include "outputs/settings_json.h"
#include "platform/bits_of.h"
#include "platform/random.h"
#include "sim/creature.h"

namespace {

// N counts the literal's closing zero, which is left out: "]}" has N = 3 and writes 2 characters.
template <size_t N>
char* Put(char* out, const char (&text)[N]) {
  return std::copy_n(text, N - 1, out);
}

// A real's text, taken from `kept` when it was made from the same bits.
char* PutReal(char* out, double value, const TraceTextCache::RealText& kept) {
  // Bits are compared, not values: 0.0 == -0.0 holds although the two may be written differently.
  if (kept.valid && kept.bits == BitsOf(value)) return std::copy_n(kept.text, kept.size, out);
  return WriteReal(out, value);
}

// Writes x or y (reusing the last frame's text when it did not move), then keeps it.
char* PutAndKeep(char* out, double value, TraceTextCache::RealText& kept) {
  char* end = PutReal(out, value, kept);
  if (!kept.valid || kept.bits != BitsOf(value)) {
    kept.bits = BitsOf(value);
    kept.valid = true;
    kept.size = static_cast<uint8_t>(end - out);
    std::copy(out, end, kept.text);
  }
  return end;
}

}  // namespace

const std::string& TraceTextCache::Genes(int32_t slot, const Genome& genes) {
  // Slots count from 1, the array from 0. The entry is rewritten only when one of the gene bits
  // changed, and the caller gets a reference into it.
  GeneText& entry = genes_[static_cast<size_t>(slot - 1)];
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

void TraceTextCache::SeeSlots(const World& world, int32_t count) {
  // count_seen_ starts at -1, so the first call fills the table even for a count of 0.
  bool same = count == count_seen_;
  for (int32_t i = 1; i <= count && same; ++i) {
    same = slots_seen_[static_cast<size_t>(i - 1)] == (*world.Creatures)[i];
  }
  if (same) return;
  count_seen_ = count;
  buckets_.fill({});
  // From the last slot down, so a creature held twice is found at its first slot.
  for (int32_t i = count; i >= 1; --i) {
    const Creature* creature = (*world.Creatures)[i];
    slots_seen_[static_cast<size_t>(i - 1)] = creature;
    size_t at = BucketOf(creature);
    // Stops at an empty bucket or at the one that already holds this creature, whose slot is then
    // replaced by the lower one: a creature in slots 3 and 9 ends up as 3. The step wraps from
    // bucket 127 to 0.
    while (buckets_[at].creature != nullptr && buckets_[at].creature != creature) {
      at = (at + 1) % kBuckets;
    }
    buckets_[at] = {creature, i};
  }
}

void TraceWriter::AppendCreatures(std::string& out, const World& world, bool with_fitness) {
  // A new cache holds nothing, so this form reuses no text from an earlier call.
  TraceTextCache cache;
  AppendCreatures(out, world, with_fitness, cache);
}

void TraceWriter::AppendCreatures(std::string& out, const World& world, bool with_fitness,
                                  TraceTextCache& texts) {
  out += '[';
  // No population array exists before the first population is made.
  const int32_t count =
      world.Creatures != nullptr ? std::clamp(world.Settings.PopulationSize, 0, kMaxPopulation) : 0;
  texts.SeeSlots(world, count);
  // A negative count becomes 0, since it would turn into a huge size in the cast below.
  const int32_t neighbours = std::max(world.Settings.NeighbourCount, 0);
  for (int32_t i = 1; i <= count; ++i) {
    const Creature& c = *(*world.Creatures)[i];
    const std::string& genes = texts.Genes(i, c.Genes);
    // Room for the longest text of this creature, written in place and then cut to size.
    const size_t start = out.size();
    // Nothing below checks the space left, so a new field must be added to this sum. It covers
    // five integers, six reals, the genes and a comma with each neighbour; the fixed text comes to
    // 112 characters at most, within the 160. The write pointer is taken afterwards because
    // resizing may move the buffer.
    out.resize(start + 160 + 5 * kIntTextMax + 6 * kRealTextMax + genes.size() +
               static_cast<size_t>(neighbours) * (kIntTextMax + 1));
    char* p = out.data() + start;
    if (i > 1) *p++ = ',';
    p = Put(p, "{\"kind\":");
    p = WriteInt(p, c.Kind);
    p = Put(p, ",\"colour\":");
    p = WriteInt(p, c.Colour);
    p = Put(p, ",\"energy\":");
    p = WriteInt(p, c.Energy);
    p = Put(p, ",\"safety\":");
    p = WriteInt(p, c.Safety);
    if (with_fitness) {
      p = Put(p, ",\"fitness\":");
      p = WriteInt(p, c.Fitness);
    }
    TraceTextCache::RealText& last_x = texts.LastX(i);
    TraceTextCache::RealText& last_y = texts.LastY(i);
    // Copied before x and y are written, because PutAndKeep replaces the entries. If x goes from
    // 10 to 12, the entry then holds 12 while this copy still has the text of 10 that px needs.
    const TraceTextCache::RealText before_x = last_x;
    const TraceTextCache::RealText before_y = last_y;
    p = Put(p, ",\"x\":");
    p = PutAndKeep(p, c.X, last_x);
    p = Put(p, ",\"y\":");
    p = PutAndKeep(p, c.Y, last_y);
    p = Put(p, ",\"px\":");
    p = PutReal(p, c.PrevX, before_x);
    p = Put(p, ",\"py\":");
    p = PutReal(p, c.PrevY, before_y);
    p = Put(p, ",\"vx\":");
    p = WriteReal(p, c.VX);
    p = Put(p, ",\"vy\":");
    p = WriteReal(p, c.VY);
    p = Put(p, ",\"genes\":[");
    p = std::copy(genes.begin(), genes.end(), p);
    p = Put(p, "],\"neighbours\":[");
    for (int32_t j = 1; j <= neighbours; ++j) {
      if (j > 1) *p++ = ',';
      // Neighbours are pointers, written as slot numbers; one that is null or no longer in the
      // population array gives 0.
      p = WriteInt(p, texts.SlotOf(c.Neighbours[j]));
    }
    p = Put(p, "]}");
    out.resize(static_cast<size_t>(p - out.data()));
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
  AppendCreatures(line_, world, false, texts_);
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
  AppendCreatures(line_, world, true, texts_);
  line_ += "}\n";
  return file_.Write(line_);
}

bool TraceWriter::End(int64_t frames, std::string_view reason, std::string_view digest) {
  line_.assign("{\"type\":\"end\",\"frame\":");
  AppendInt(line_, frames);
  line_ += ",\"reason\":\"";
  // Reason and digest go in as they are, so they must be text that needs no JSON escapes.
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
