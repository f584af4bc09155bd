#pragma once
// A run's provenance: a small JSON file that says what made the run's outputs (program
// version, settings, seed, frames, the script's digest) and how the run ended, with nothing
// that changes from one machine or moment to the next: the same run gives the same file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world.h"

struct Provenance {
  std::string version;                // the program's version
  uint32_t seed = 0;                  // --seed
  int64_t frames = 0;                 // --frames (0: no limit)
  int64_t until_generation = 0;       // --until-generation (0: not given, left out)
  std::string script_digest;          // ScriptDigest of the script's bytes
  std::vector<Settings> populations;  // the settings of each population made, in order
  int64_t frames_drawn = 0;
  uint64_t draws = 0;      // of the random source, from the seed on
  std::string end_reason;  // as in the trace's end line
  std::string run_digest;  // likewise
};

// 64-bit FNV-1a of the bytes, as 16 lower-case hex digits.
std::string ScriptDigest(std::string_view bytes);

// The same digest taken piece by piece, as a script is read.
class ScriptDigester {
 public:
  void Add(std::string_view bytes);
  std::string Hex() const;

 private:
  uint64_t hash_ = 0xcbf29ce484222325u;
};

// One line of JSON with a line end.
std::string ProvenanceJson(const Provenance& provenance);
