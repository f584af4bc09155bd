#pragma once
// The run's trace as JSON Lines: a `start` line per population, a `frame` line per frame
// shown and one `end` line. Lines go out as they are made; nothing is held back but the
// file's buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "outputs/json_text.h"
#include "platform/output_file.h"
#include "sim/world.h"

// What a trace keeps from frame to frame, by slot: the JSON text of the genes while they
// stay (they change only when a creature is made), the text of the last x and y (the next
// frame's px and py are the same numbers, and a creature at rest keeps them), and where
// each creature of the population array stands, while the array stays as it is.
class TraceTextCache {
 public:
  // A real's text, kept with the bits it was made from.
  struct RealText {
    uint64_t bits = 0;
    bool valid = false;
    uint8_t size = 0;
    char text[kRealTextMax] = {};
  };

  const std::string& Genes(int32_t slot, const Genome& genes);  // slot from 1 to 35
  RealText& LastX(int32_t slot) { return last_x_[static_cast<size_t>(slot - 1)]; }
  RealText& LastY(int32_t slot) { return last_y_[static_cast<size_t>(slot - 1)]; }
  // Learns the population's slots, unless the array holds what it held the last time.
  void SeeSlots(const World& world, int32_t count);
  // The first slot (from 1) that holds `creature`, or 0 if none does.
  int32_t SlotOf(const Creature* creature) const {
    for (size_t at = BucketOf(creature);; at = (at + 1) % kBuckets) {
      if (buckets_[at].creature == creature) return buckets_[at].slot;
      if (buckets_[at].creature == nullptr) return 0;
    }
  }

 private:
  struct GeneText {
    std::array<uint64_t, 7> bits{};
    bool valid = false;
    std::string text;
  };
  // An open hash of the slots: more than twice as many buckets as creatures, so a
  // creature is found at its first or second look and an empty bucket always ends a walk.
  static constexpr size_t kBuckets = 128;
  struct Bucket {
    const Creature* creature = nullptr;
    int32_t slot = 0;
  };
  static size_t BucketOf(const Creature* creature) {
    return static_cast<size_t>(
        (reinterpret_cast<uintptr_t>(creature) >> 4) * uint64_t{0x9E3779B97F4A7C15} >> 57);
  }

  std::array<GeneText, kMaxPopulation> genes_;
  std::array<RealText, kMaxPopulation> last_x_, last_y_;
  std::array<const Creature*, kMaxPopulation> slots_seen_{};
  int32_t count_seen_ = -1;
  std::array<Bucket, kBuckets> buckets_{};
};

class TraceWriter {
 public:
  bool Open(const std::string& path) { return file_.Open(path, "trace"); }
  bool IsOpen() const { return file_.IsOpen(); }

  // `frames_before`: frames drawn before this population's first frame.
  bool Start(int64_t frames_before, const World& world);
  bool Frame(int64_t frame, int64_t generation, const World& world);
  // `digest`: the run digest of the final state, 16 hex digits; "" leaves it out.
  bool End(int64_t frames, std::string_view reason, std::string_view digest);
  bool Close() { return file_.Close(); }
  void Discard() { file_.Discard(); }
  const std::string& Error() const { return file_.Error(); }

  // The JSON form of the population, for tests and for the lines above.
  static void AppendCreatures(std::string& out, const World& world, bool with_fitness);
  static void AppendCreatures(std::string& out, const World& world, bool with_fitness,
                              TraceTextCache& texts);

 private:
  std::string line_;  // reused, so a long run does not allocate per frame
  TraceTextCache texts_;
  OutputFile file_;
};
