// What a creature sees: distances, the refinement of its neighbour list, and its picture.
#include <cstdint>

#include "platform/display.h"
#include "sim/creature.h"
#include "sim/saturate.h"

int32_t Creature::DistanceSq(const Creature& other) const {
  // The difference is truncated, not each coordinate. Within the field the result is far
  // inside 32 bits; wide arithmetic only keeps a stray position from overflowing.
  const int64_t dx = TruncToInt32(X - other.X);
  const int64_t dy = TruncToInt32(Y - other.Y);
  const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
  return sum > static_cast<uint64_t>(kInt32Max) ? kInt32Max : static_cast<int32_t>(sum);
}

void Creature::RefineNeighbours() {
  const int32_t n = Settings->NeighbourCount;
  for (int32_t i = 1; i <= n; ++i) {
    // Every candidate is measured against the creature the slot held when its turn began.
    // B's entries are read as their turn comes: when B is this creature, slots rewritten
    // earlier in this pass are seen with their new contents.
    const Creature* b = Neighbours[i];
    const int32_t d0 = DistanceSq(*b);
    for (int32_t j = 1; j <= n; ++j) {
      Creature* candidate = b->Neighbours[j];
      if (DistanceSq(*candidate) < d0) Neighbours[i] = candidate;
      if (candidate->Kind == kStranger) Neighbours[i] = candidate;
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
