// What a creature sees: distances, the refinement of its neighbour list, and its picture.
#include <cstdint>

#include "platform/display.h"
#include "sim/creature.h"
#include "sim/distance.h"
#include "sim/saturate.h"

int32_t Creature::DistanceSq(const Creature& other) const {
  return SquaredDistance(*this, other);
}

void Creature::RefineNeighbours() {
  const int32_t n = Settings->NeighbourCount;
  for (int32_t i = 1; i <= n; ++i) {
    // Every candidate is measured against the creature the slot held when its turn began.
    const Creature* b = Neighbours[i];
    const int32_t d0 = SquaredDistance(*this, *b);
    if (b == this) {
      // B's entries are read as their turn comes: when B is this creature, slots rewritten
      // earlier in this pass, this slot included, are seen with their new contents.
      for (int32_t j = 1; j <= n; ++j) {
        Creature* candidate = b->Neighbours[j];
        if (SquaredDistance(*this, *candidate) < d0) Neighbours[i] = candidate;
        if (candidate->Kind == kStranger) Neighbours[i] = candidate;
      }
      continue;
    }
    // Another creature's list does not change during the pass over it, so the slot is
    // written once, with the last candidate that was closer or a stranger; the candidates
    // are then measured independently of each other, which is most of a frame's work.
    Creature* chosen = Neighbours[i];
    Creature* const* entries = b->Neighbours.entries;
    for (int32_t j = 0; j < n; ++j) {
      Creature* candidate = entries[j];
      if (SquaredDistance(*this, *candidate) < d0 || candidate->Kind == kStranger)
        chosen = candidate;
    }
    Neighbours[i] = chosen;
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
