/*
 * Reduces the simulation state to one 64-bit hash and a 32-bit hash per part, and puts the
 * difference between two such results into words. DigestState feeds a single Fnv with the
 * counters, the settings, the world record and then each creature in slot order, closing each part
 * with EndPart. The order of those calls is part of the digest, so moving or adding a field gives
 * other digests for the same state.
 */
#include "sim/state_digest.h"

#include <algorithm>

#include "platform/bits_of.h"
#include "platform/random.h"
#include "sim/creature.h"
#include "sim/settings_table.h"
#include "sim/world.h"

namespace {

// FNV-1a over the values' canonical bytes: every number as 8 bytes, least significant
// first; a real by its IEEE 754 bit pattern. The whole digest sees every byte that the
// parts see, in the same order.
class Fnv {
 public:
  void Int(int64_t value) { Bits(static_cast<uint64_t>(value)); }
  // Going by the bits, 0.0 and -0.0 count as different values.
  void Real(double value) { Bits(BitsOf(value)); }
  void Bits(uint64_t bits) {
    for (int i = 0; i < 8; ++i) {
      const auto byte = static_cast<uint8_t>(bits >> (8 * i));
      part_ = (part_ ^ byte) * kPrime;
      whole_ = (whole_ ^ byte) * kPrime;
    }
  }
  // The part since the last call, folded to 32 bits; the next part starts afresh.
  uint32_t EndPart() {
    // The high half is mixed into the low one, so that both halves of the 64-bit hash have a say
    // in the 32 bits kept.
    const auto folded = static_cast<uint32_t>(part_ ^ (part_ >> 32));
    part_ = kOffset;
    return folded;
  }
  uint64_t Whole() const { return whole_; }

 private:
  static constexpr uint64_t kOffset = 0xcbf29ce484222325u, kPrime = 0x100000001b3u;
  uint64_t part_ = kOffset;
  uint64_t whole_ = kOffset;
};

void AddSettings(Fnv& h, const Settings& s) {
  for (const SettingField& field : kSettingsTable) {
    if (field.Integer()) {
      h.Int(s.*field.integer_member);
    } else {
      h.Real(s.*field.real_member);
    }
  }
}

void AddTemplate(Fnv& h, const CreatureTemplate& t) {
  h.Int(t.Energy);
  h.Int(t.Safety);
  h.Int(t.Colour);
  h.Int(t.Kind);
}

void AddWorld(Fnv& h, const World& w) {
  AddTemplate(h, w.NativeTemplate);
  AddTemplate(h, w.StrangerTemplate);
  for (const Genome* genome : {&w.GeneLow, &w.GeneHigh, &w.StrangerGenome}) {
    for (const double gene : *genome) h.Real(gene);
  }
  for (const bool flag :
       {w.ReturnToMenu, w.GenerationOver, w.QuitRequested, w.AutoMode, w.ShowStatistics}) {
    h.Int(flag ? 1 : 0);
  }
  h.Real(w.TotalFitness);
  for (const GeneStat& stat : w.GeneStats) {
    h.Real(stat.Sum);
    h.Real(stat.Average);
  }
}

// Neighbours by slot, as the trace gives them: 0 for one that is in no slot.
int32_t SlotOf(const World& world, const Creature* creature) {
  // A neighbour's address can differ between two runs in the same state, but its slot does not, so
  // the slot is what gets digested.
  for (int32_t i = 1; i <= world.Settings.PopulationSize; ++i) {
    if ((*world.Creatures)[i] == creature) return i;
  }
  return 0;
}

void AddCreature(Fnv& h, const World& world, const Creature& c) {
  h.Int(c.Kind);
  h.Int(c.Colour);
  h.Int(c.Fitness);
  h.Int(c.Energy);
  h.Int(c.Safety);
  for (const double v : {c.X, c.Y, c.PrevX, c.PrevY, c.VX, c.VY}) h.Real(v);
  for (const double gene : c.Genes) h.Real(gene);
  for (int32_t j = 1; j <= world.Settings.NeighbourCount; ++j) {
    h.Int(SlotOf(world, c.Neighbours[j]));
  }
}

}  // namespace

StateDigest DigestState(const World& world, int64_t frames, bool in_run) {
  StateDigest d;
  d.frame = frames;
  d.rng = RandomState();
  // With 0 here the creature loop below does not run, so the array is not touched outside a run.
  d.population = in_run && world.Creatures != nullptr ? world.Settings.PopulationSize : 0;
  Fnv h;
  h.Int(d.frame);
  h.Int(d.rng);
  h.Int(d.population);
  // The result is dropped because Difference compares these three numbers directly; without the
  // call they would be mixed into settings_part.
  h.EndPart();
  AddSettings(h, world.Settings);
  d.settings_part = h.EndPart();
  AddWorld(h, world);
  d.world_part = h.EndPart();
  for (int32_t i = 1; i <= d.population; ++i) {
    AddCreature(h, world, *(*world.Creatures)[i]);
    d.creature_parts.push_back(h.EndPart());
  }
  d.whole = h.Whole();
  return d;
}

std::string Hex64(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Filled from the right, lowest four bits first, so leading zeros stay: 255 gives fourteen zeros
  // and then ff.
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

std::string StateDigest::WholeHex() const {
  return Hex64(whole);
}

std::string StateDigest::Difference(const StateDigest& other) const {
  std::string what;
  const auto add = [&what](const std::string& part) {
    if (!what.empty()) what += ", ";
    what += part;
  };
  if (frame != other.frame) add("frame count");
  if (rng != other.rng) add("rng");
  if (population != other.population) add("population size");
  if (settings_part != other.settings_part) add("settings");
  if (world_part != other.world_part) add("world state");
  int named = 0;
  const size_t common = std::min(creature_parts.size(), other.creature_parts.size());
  for (size_t i = 0; i < common; ++i) {
    if (creature_parts[i] == other.creature_parts[i]) continue;
    // With five differing creatures, three are named and the fourth adds "more creatures" and ends
    // the loop.
    if (++named > 3) {
      add("more creatures");
      break;
    }
    add("the creature in slot " + std::to_string(i + 1));
  }
  if (what.empty() && whole != other.whole) add("the whole digest");
  return what;
}
