// A long run at the defaults with keys at fixed frames, reduced to one digest. Any change
// in the order of random draws or of floating-point operations changes the digest.
#include <bit>
#include <cstring>
#include <map>

#include "sim/population.h"
#include "sim_fixture.h"

namespace {

// Plays 3000 frames with scripted keys and hashes the final world, random state and picture into
// one number. WorldDigest feeds Fnv1a field by field, and since each byte alters the running hash,
// the order of the calls is part of the result. Counts of deaths and generation changes show that
// the run reached those paths.
class Fnv1a {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  // Widened to 8 bytes whatever the field's type, and hashed in the machine's byte order.
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  // Hashes the bit pattern, so a difference in the last bit counts, as does 0.0 against -0.0.
  void Real(double v) { Int(std::bit_cast<int64_t>(v)); }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Turns a neighbour pointer into its slot number, as addresses may differ between runs; -1 means
// not in the population.
int32_t SlotOf(const Creature* c) {
  for (int32_t k = 1; k <= TheWorld.Settings.PopulationSize; ++k) {
    if ((*TheWorld.Creatures)[k] == c) return k;
  }
  return -1;
}

uint64_t WorldDigest() {
  Fnv1a h;
  const int32_t size = TheWorld.Settings.PopulationSize;
  h.Int(size);
  for (int32_t i = 1; i <= size; ++i) {
    const Creature& c = *(*TheWorld.Creatures)[i];
    for (int32_t j = 1; j <= TheWorld.Settings.NeighbourCount; ++j) h.Int(SlotOf(c.Neighbours[j]));
    h.Int(c.Kind);
    h.Int(c.Colour);
    h.Int(c.Fitness);
    h.Int(c.Energy);
    h.Int(c.Safety);
    for (double v : {c.X, c.Y, c.PrevX, c.PrevY, c.VX, c.VY}) h.Real(v);
    for (double g : c.Genes) h.Real(g);
  }
  h.Int(RandomState());
  h.Real(TheWorld.TotalFitness);
  const PagePixels& page = Screen().Page(1);
  h.Bytes(page.data(), page.size());
  return h.Value();
}

constexpr uint64_t kRecordedDigest = 0x6bd1b6b62da3fa5cull;

TEST_F(SimTest, LongRunRepeatsExactly) {
  const std::map<int, uint8_t> keys = {
      {20, ' '},   {40, ' '},   {60, ' '},   {400, 'a'},  {900, 'B'},  {1200, ' '},
      {1500, ' '}, {2000, 'A'}, {2100, ' '}, {2150, ' '}, {2400, 'b'}, {2600, ' '},
  };
  GenerationCounter generations;
  SetRunObserver(&generations);
  CreatePopulation(TheWorld);
  int death_frames = 0;
  for (int frame = 1; frame <= 3000; ++frame) {
    if (auto key = keys.find(frame); key != keys.end()) Keys().PushChar(key->second);
    SetDrawPage(1);
    // Without this, green left from an earlier frame would be counted as a death again.
    ClearPage();
    FrameStep(TheWorld);
    // Reads the size anew, since the frame may have added or removed creatures.
    for (int32_t i = 1; i <= TheWorld.Settings.PopulationSize; ++i) {
      (*TheWorld.Creatures)[i]->UpdateFitness();
    }
    const PagePixels& page = Screen().Page(1);
    // Counts frames, not creatures: two deaths in one frame add 1.
    if (std::memchr(page.data(), kDeadColour, page.size()) != nullptr) ++death_frames;
  }
  EXPECT_GT(death_frames, 2) << "strangers were hunted down";
  EXPECT_GT(generations.changes, 2) << "generations changed by key and by themselves";
  const uint64_t digest = WorldDigest();
  EXPECT_EQ(digest, kRecordedDigest)
      << std::hex << "actual digest 0x" << digest << ", " << std::dec << generations.changes
      << " generations, " << death_frames << " frames with a death";
}

}  // namespace
