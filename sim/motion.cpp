// A creature's life in one frame: score exchange and steering, limits, cost, drift.
#include <cmath>
#include <cstdint>

#include "sim/creature.h"
#include "sim/distance.h"
#include "sim/saturate.h"

namespace {

// The score change of the mover for one neighbour at squared distance d, and the dose by
// which it steers toward that neighbour (negative: away from it).
int32_t Exchange(Creature& mover, const Creature& b, int32_t d) {
  const ::Settings& s = *mover.Settings;
  const Genome& genes = mover.Genes;
  if (d == 0) return 0;
  const int32_t range = s.ContactRangeSq;
  if (d < range) {
    if (mover.Kind == b.Kind) {
      mover.Safety = WrappingAdd(mover.Safety, TruncToInt32(s.MaxSafetyDose));
      return TruncToInt32(genes[gene::kCll]);
    }
    if (mover.Kind == kStranger) {
      // A stranger with nothing left dies, and touched again it dies again.
      mover.Energy = WrappingSub(mover.Energy, 1);
      if (mover.Energy < 0) {
        mover.Energy = 0;
        mover.Colour = kDeadColour;
        TheWorld.GenerationOver = true;
      }
      return TruncToInt32(s.StrangerContactDose);
    }
    mover.Energy = WrappingAdd(mover.Energy, TruncToInt32(s.MaxEnergyDose));
    return TruncToInt32(genes[gene::kClash]);
  }
  if (mover.Kind == kStranger) return TruncToInt32(s.StrangerIdleDose);
  if (b.Kind == kStranger) return TruncToInt32(genes[gene::kHunt]);
  const double gain = static_cast<double>(range) * s.MaxSafetyDose /
                      static_cast<double>(static_cast<int64_t>(d) + range);
  mover.Safety = WrappingAdd(mover.Safety, TruncToInt32(gain));
  return TruncToInt32(genes[gene::kDll]);
}

}  // namespace

void Creature::Move() {
  const ::Settings& s = *Settings;
  PrevX = X;
  PrevY = Y;

  const double acc = Genes[gene::kAcc];
  const int32_t n = s.NeighbourCount;
#if defined(__SSE2__)
  // Both components at once, toward B or away from it: the sum and the difference are both
  // made and one is kept by a mask, since which side a neighbour is on cannot be foreseen
  // and a wrong guess costs more than the second sum.
  const __m128d xy = _mm_set_pd(Y, X);
  __m128d v = _mm_set_pd(VY, VX);
  for (int32_t i = 1; i <= n; ++i) {
    // B's position is its current one: a B earlier in the population has already moved.
    const Creature& b = *Neighbours[i];
    const int32_t d = SquaredDistance(*this, b);
    const __m128d step = _mm_set1_pd(static_cast<double>(Exchange(*this, b, d)) * acc);
    const __m128d toward = _mm_cmpgt_pd(_mm_set_pd(b.Y, b.X), xy);
    v = _mm_or_pd(_mm_and_pd(toward, _mm_add_pd(v, step)),
                  _mm_andnot_pd(toward, _mm_sub_pd(v, step)));
  }
  VX = _mm_cvtsd_f64(v);
  VY = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
#else
  for (int32_t i = 1; i <= n; ++i) {
    const Creature& b = *Neighbours[i];
    const int32_t d = SquaredDistance(*this, b);
    const double step = static_cast<double>(Exchange(*this, b, d)) * acc;
    if (b.X > X) {
      VX = VX + step;
    } else {
      VX = VX - step;
    }
    if (b.Y > Y) {
      VY = VY + step;
    } else {
      VY = VY - step;
    }
  }
#endif

  // Per component, so a diagonal can reach Spd * sqrt(2).
  const double spd = Genes[gene::kSpd];
  if (VX > spd) VX = spd;
  if (VX < -spd) VX = -spd;
  if (VY > spd) VY = spd;
  if (VY < -spd) VY = -spd;

  // After the limit, so Rebound is not bounded by Spd.
  const int32_t w = s.FieldWidth;
  const int32_t h = s.FieldHeight;
  const double rebound = Genes[gene::kRebound];
  if (X < 10.0) VX = rebound;
  if (X > w - 10) VX = -rebound;
  if (Y < 10.0) VY = rebound;
  if (Y > h - 10) VY = -rebound;

  if (Kind == kNative) {
    const double cost = std::sqrt(VX * VX + VY * VY) * s.MaxEnergyDose;
    Energy = WrappingSub(Energy, TruncToInt32(cost));
    const double half_w = static_cast<double>(w) / 2;
    const double half_h = static_cast<double>(h) / 2;
    const double drift = s.DriftAcceleration;
    if (X < half_w) VX = VX + drift;
    if (X > half_w) VX = VX - drift;
    if (Y < half_h) VY = VY + drift;
    if (Y > half_h) VY = VY - drift;
  }

  X = X + VX;
  Y = Y + VY;
}
