// What a creature sees: distances, the refinement of its neighbour list, and its picture.
#include <bit>
#include <cstdint>

#include "platform/display.h"
#include "sim/creature.h"
#include "sim/distance.h"
#include "sim/saturate.h"

namespace {

constexpr int32_t kCandidatesAtOnce = 32;
constexpr int32_t kRemembered = 16;  // more than the longest list the setup screen allows

// One bit for each of the first `count` candidates (at most kCandidatesAtOnce) (bit j for
// entries[j]) that is a stranger or strictly closer to `s` than `limit`. Measuring every candidate
// and then taking the highest bit costs no mispredicted branch, unlike stopping at the first hit.
uint32_t QualifyingCandidates(const Creature& s, Creature* const* entries, int32_t count,
                              int32_t limit) {
  uint32_t found = 0;
  int32_t j = 0;
#if defined(__SSE2__)
  // Two candidates at a time. Differences below 2^14 in size truncate, square and add
  // exactly in 16-bit lanes; a pair with a larger one is measured one by one. Nothing is
  // nearer than distance 0: then only strangers qualify, as below.
  const __m128d sxy = _mm_set_pd(s.Y, s.X);
  const __m128i bound = _mm_set1_epi32(limit);
  for (; limit > 0 && j + 1 < count; j += 2) {
    const Creature& a = *entries[j];
    const Creature& b = *entries[j + 1];
    found |= (static_cast<uint32_t>(a.Kind == kStranger) |
              static_cast<uint32_t>(b.Kind == kStranger) << 1)
             << j;
    const __m128i da = _mm_cvttpd_epi32(_mm_sub_pd(sxy, _mm_set_pd(a.Y, a.X)));
    const __m128i db = _mm_cvttpd_epi32(_mm_sub_pd(sxy, _mm_set_pd(b.Y, b.X)));
    const __m128i both = _mm_unpacklo_epi64(da, db);  // dx(a), dy(a), dx(b), dy(b)
    const __m128i small = _mm_srai_epi32(_mm_slli_epi32(both, 18), 18);
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(small, both)) & 0xFFFF) != 0xFFFF) {
      if (SquaredDistance(s, a) < limit) found |= 1u << j;
      if (SquaredDistance(s, b) < limit) found |= 2u << j;
      continue;
    }
    const __m128i words = _mm_packs_epi32(both, both);
    const __m128i sums = _mm_madd_epi16(words, words);  // the two squared distances
    const int nearer = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(sums, bound)));
    found |= static_cast<uint32_t>(nearer & 3) << j;
  }
#endif
  for (; j < count; ++j) {
    const Creature& c = *entries[j];
    const bool closer = limit > 0 && SquaredDistance(s, c) < limit;
    found |= static_cast<uint32_t>(closer || c.Kind == kStranger) << j;
  }
  return found;
}

}  // namespace

int32_t Creature::DistanceSq(const Creature& other) const {
  return SquaredDistance(*this, other);
}

void Creature::RefineNeighbours() {
  const int32_t n = Settings->NeighbourCount;
  // A list watches the same creature in several slots more often than not. Nothing moves
  // during the pass and another creature's list stays as it is, so a creature met again
  // gives the slot what it gave the first time.
  const Creature* met[kRemembered];
  Creature* outcome[kRemembered];
  int32_t remembered = 0;
  for (int32_t i = 1; i <= n; ++i) {
    // Every candidate is measured against the creature the slot held when its turn began.
    const Creature* b = Neighbours[i];
    if (b == this) {
      // B's entries are read as their turn comes: when B is this creature, slots rewritten
      // earlier in this pass, this slot included, are seen with their new contents. At
      // distance 0 nothing is closer, so only a stranger is taken.
      const int32_t d0 = SquaredDistance(*this, *b);
      for (int32_t j = 1; j <= n; ++j) {
        Creature* candidate = b->Neighbours[j];
        if (d0 > 0 && SquaredDistance(*this, *candidate) < d0) Neighbours[i] = candidate;
        if (candidate->Kind == kStranger) Neighbours[i] = candidate;
      }
      continue;
    }
    int32_t k = 0;
    while (k < remembered && met[k] != b) ++k;
    if (k < remembered) {
      Neighbours[i] = outcome[k];
      continue;
    }
    // Another creature's list does not change during the pass over it, so the slot ends
    // with the last candidate that is closer or a stranger, found from the end of the list
    // a word of candidates at a time.
    const int32_t d0 = SquaredDistance(*this, *b);
    Creature* const* entries = b->Neighbours.entries;
    for (int32_t end = n; end > 0; end -= kCandidatesAtOnce) {
      const int32_t first = end > kCandidatesAtOnce ? end - kCandidatesAtOnce : 0;
      const uint32_t qualifying = QualifyingCandidates(*this, entries + first, end - first, d0);
      if (qualifying != 0) {
        Neighbours[i] = entries[first + std::bit_width(qualifying) - 1];
        break;
      }
    }
    if (remembered < kRemembered) {
      met[remembered] = b;
      outcome[remembered] = Neighbours[i];
      ++remembered;
    }
  }
  // A creature does not watch itself; when slot 1 holds itself too, the reference stays.
  for (int32_t i = 1; i <= n; ++i) {
    if (Neighbours[i] == this) Neighbours[i] = Neighbours[1];
  }
}

void Creature::Draw() {
  // The only place where a position is confined: the hard edge of the field.
  const double right = Settings->FieldWidth - 3;
  const double bottom = Settings->FieldHeight - 3;
  if (X < 2.0) X = 2.0;
  if (X > right) X = right;
  if (Y < 2.0) Y = 2.0;
  if (Y > bottom) Y = bottom;
  const int16_t x = TruncToInt16(X);
  const int16_t y = TruncToInt16(Y);
  SetColour(Colour);
  DrawLine(TruncToInt16(PrevX), TruncToInt16(PrevY), x, y);
  DrawCircle(x, y, 2);
  DrawCircle(x, y, 1);
}
