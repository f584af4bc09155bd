#pragma once
// The run's trace as JSON Lines: a `start` line per population, a `frame` line per frame
// shown and one `end` line. Lines go out as they are made; nothing is held back but the
// file's buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "outputs/output_file.h"
#include "sim/world.h"

// The JSON text of each slot's genes, kept while the genes stay: they change only when a
// creature is made, and a trace writes them every frame. Compared bit for bit.
class TraceGeneCache {
 public:
  const std::string& Text(int32_t slot, const Genome& genes);  // slot from 1 to 35

 private:
  struct Entry {
    std::array<uint64_t, 7> bits{};
    bool valid = false;
    std::string text;
  };
  std::array<Entry, kMaxPopulation> entries_;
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
  const std::string& Error() const { return file_.Error(); }

  // The JSON form of the population, for tests and for the lines above.
  static void AppendCreatures(std::string& out, const World& world, bool with_fitness);
  static void AppendCreatures(std::string& out, const World& world, bool with_fitness,
                              TraceGeneCache& genes);

 private:
  std::string line_;  // reused, so a long run does not allocate per frame
  TraceGeneCache genes_;
  OutputFile file_;
};
