#pragma once
// A 64-bit digest of the whole simulation state, taken from the fields' values (never from
// memory, so that any build of the program on any machine gets the same digest for the same
// state), and smaller digests of its parts, so that two states that differ can be told
// apart by where they differ.

#include <cstdint>
#include <string>
#include <vector>

struct World;

struct StateDigest {
  int64_t frame = 0;           // frames drawn so far
  uint32_t rng = 0;            // the random source's state
  int32_t population = 0;      // creatures digested: the live count in a run, 0 outside one
  uint32_t settings_part = 0;  // the fourteen settings
  uint32_t world_part = 0;     // the world's flags, templates, gene ranges and statistics
  std::vector<uint32_t> creature_parts;  // one per slot, from slot 1
  uint64_t whole = 0;                    // everything above

  // Whole as 16 lower-case hex digits.
  std::string WholeHex() const;
  // What differs from `other`, in words ("rng", "the creature in slot 7", ...), or "" when
  // nothing does. The whole digest is compared last, so that a difference the parts miss is
  // still named.
  std::string Difference(const StateDigest& other) const;
};

// The digest of `world` after `frames` frames, with the current random state. The creatures
// count only while a population is live (`in_run`): outside a run the population array may
// have been released and the population size may have been edited.
StateDigest DigestState(const World& world, int64_t frames, bool in_run);

// 16 lower-case hex digits.
std::string Hex64(uint64_t value);
