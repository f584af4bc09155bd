// Score exchange, steering, limits, walls, cost, drift and advance of one creature.
#include <cmath>

#include "sim/saturate.h"
#include "sim_fixture.h"

namespace {

using MotionTest = SimTest;

// The native lies 5 and 8 whole pixels away, d = 89, so it is in contact and gives the full 10
// Safety. The stranger, at d = 1000, is not in contact and only steers. Moving at (5, -5) costs
// trunc(7.07 x 10) = 70, which takes Energy from 10 to -60.
TEST_F(MotionTest, NativeWorkedExample) {
  Creature* a = Make(kNative, 100.0, 100.0);
  a->Genes = {5.0, 1.0, 0.5, 2.4, 25.7, -3.2, 30.9};
  Creature* native = Make(kNative, 105.5, 108.2);
  Creature* stranger = Make(kStranger, 130.0, 90.0);
  Watch(*a, {native, stranger});

  a->Move();

  EXPECT_EQ(a->PrevX, 100.0);
  EXPECT_EQ(a->PrevY, 100.0);
  EXPECT_EQ(a->Safety, 20);
  EXPECT_EQ(a->Energy, -60);
  // After the limit: 5.0 and -5.0; then the drift toward the centre.
  EXPECT_EQ(a->VX, 5.0 + 0.01);
  EXPECT_EQ(a->VY, -5.0 + 0.01);
  // The step uses the velocity with the drift already in it. The same sums are repeated here for
  // an exact match; the rounded decimals below need the looser comparison.
  EXPECT_EQ(a->X, 100.0 + (5.0 + 0.01));
  EXPECT_EQ(a->Y, 100.0 + (-5.0 + 0.01));
  EXPECT_DOUBLE_EQ(a->X, 105.01);
  EXPECT_DOUBLE_EQ(a->Y, 95.01);
  EXPECT_FALSE(TheWorld.GenerationOver);

  SetDrawPage(1);
  a->Draw();
  EXPECT_EQ(Screen().Pixel(1, 105, 95), 10);
  EXPECT_EQ(Screen().Pixel(1, 100, 100), 10) << "trail start";
}

TEST_F(MotionTest, StrangerWorkedExample) {
  Creature* s = Make(kStranger, 130.0, 90.0);
  // With no Energy left, the next contact kills instead of taking a point, and Energy stays at 0
  // rather than going negative.
  s->Energy = 0;
  Creature* native = Make(kNative, 135.5, 95.5);
  Watch(*s, {native, s});

  s->Move();

  EXPECT_EQ(s->Energy, 0);
  EXPECT_EQ(s->Colour, kDeadColour);
  EXPECT_TRUE(TheWorld.GenerationOver);
  EXPECT_EQ(s->VX, -5.0);
  EXPECT_EQ(s->VY, -5.0);
  // Exactly 5 pixels: strangers get no drift towards the centre.
  EXPECT_EQ(s->X, 125.0);
  EXPECT_EQ(s->Y, 85.0);
  EXPECT_EQ(s->Safety, 10);
}

TEST_F(MotionTest, StrangerDiesAtItsEleventhContact) {
  Creature* s = Make(kStranger, 200.0, 200.0);
  Creature* native = Make(kNative, 205.0, 205.0);
  Watch(*s, {native, s});
  for (int contact = 1; contact <= 11; ++contact) {
    // Position and velocity are put back each round, or the stranger would flee out of contact.
    // Contacts 1 to 10 take Energy from 10 to 0 and the eleventh finds nothing left.
    s->X = 200.0;
    s->Y = 200.0;
    s->VX = s->VY = 0;
    s->Move();
    EXPECT_EQ(s->Colour, contact < 11 ? 13 : kDeadColour) << "contact " << contact;
    EXPECT_EQ(TheWorld.GenerationOver, contact == 11);
  }
  EXPECT_EQ(s->Energy, 0);
}

TEST_F(MotionTest, DistantNativeGivesSafetyByDistance) {
  // Within a kind, out of contact: trunc(200 * 10 / (d + 200)); d = 200 is out of contact.
  // In contact (d = 181) the gain is the full dose.
  struct Case {
    int dx, dy;  // d = dx^2 + dy^2
    int32_t gain;
  };
  // The pairs sit on either side of a step: d = 466 gives 2000 / 666 = 3.003, so 3, while 468
  // gives 2.994, so 2. At 1800 the result is exactly 1, and at 1801 it falls to 0.
  const Case cases[] = {{14, 2, 5}, {11, 9, 4},  {21, 5, 3}, {18, 12, 2},
                        {42, 6, 1}, {35, 24, 0}, {10, 9, 10}};
  for (const Case& c : cases) {
    Creature* a = Make(kNative, 100, 100);
    Creature* b = Make(kNative, 100 + c.dx, 100 + c.dy);
    Watch(*a, {b, a});
    a->Move();
    EXPECT_EQ(a->Safety, 10 + c.gain) << "d " << c.dx * c.dx + c.dy * c.dy;
  }
}

TEST_F(MotionTest, NeighbourAtDistanceZeroChangesNothing) {
  Creature* a = Make(kNative, 240.0, 175.0);
  // Distance is taken in whole pixels, so 240.9 and 240.0 coincide; otherwise this stranger would
  // be a contact.
  Creature* twin = Make(kStranger, 240.9, 175.9);
  Watch(*a, {twin, a});
  a->VX = 1.25;
  a->VY = -0.5;
  a->Move();
  EXPECT_EQ(a->Energy, 10 - static_cast<int32_t>(std::sqrt(1.25 * 1.25 + 0.25) * 10.0));
  EXPECT_EQ(a->Safety, 10);
  EXPECT_EQ(a->VX, 1.25) << "no drift exactly at the centre";
  EXPECT_EQ(a->VY, -0.5);
}

TEST_F(MotionTest, NeighbourStraightAboveCountsAsNotToTheRight) {
  // Standing at the centre keeps the drift out of the result, so the velocities show the steering
  // alone.
  Creature* a = Make(kNative, 240.0, 175.0);
  Creature* stranger = Make(kStranger, 240.0, 100.0);  // out of contact: dose Hunt
  a->Genes[gene::kHunt] = 20.9;
  a->Genes[gene::kAcc] = 0.25;
  Watch(*a, {stranger, a});
  a->Move();
  EXPECT_EQ(a->VX, -5.0);  // 20 x 0.25 taken away
  EXPECT_EQ(a->VY, -5.0);
}

TEST_F(MotionTest, OneCreatureInTwoSlotsCountsTwice) {
  Creature* a = Make(kNative, 240.0, 175.0);
  Creature* stranger = Make(kStranger, 245.0, 175.0);
  Watch(*a, {stranger, stranger});
  // A high limit lets both pushes add up: each slot gives trunc(10.5) x 0.5 = 5 per axis, and the
  // equal Y again counts on the minus side.
  a->Genes[gene::kSpd] = 100;
  a->Genes[gene::kClash] = 10.5;
  a->Genes[gene::kAcc] = 0.5;
  a->Move();
  EXPECT_EQ(a->VX, 10.0);
  EXPECT_EQ(a->VY, -10.0);
  EXPECT_EQ(a->Energy, 10 + 20 - static_cast<int32_t>(std::sqrt(200.0) * 10.0));

  // Its move took a to (250, 165), d = 125 from the stranger, so they are still in contact and
  // each of the two slots costs one Energy.
  Watch(*stranger, {a, a});
  stranger->X = 245.0;
  stranger->Y = 175.0;
  stranger->Energy = 10;
  stranger->Move();
  EXPECT_EQ(stranger->Energy, 8);
}

TEST_F(MotionTest, WallsSetTheReboundAfterTheSpeedLimit) {
  struct Case {
    double x, y;
    double vx, vy;
  };
  // A stranger (no drift) watching only itself; Rebound 6 exceeds Spd 5.
  const Case cases[] = {
      {9.99, 100, 6.0, 5.0},    {10.0, 100, 5.0, 5.0}, {470.0, 100, 5.0, 5.0},
      {470.01, 100, -6.0, 5.0}, {100, 9.99, 5.0, 6.0}, {100, 340.01, 5.0, -6.0},
      {100, 340.0, 5.0, 5.0},
  };
  for (const Case& c : cases) {
    Creature* s = Make(kStranger, c.x, c.y);
    s->Genes[gene::kRebound] = 6.0;
    s->VX = 7.0;
    s->VY = 7.0;
    Watch(*s, {s, s});
    s->Move();
    EXPECT_EQ(s->VX, c.vx) << c.x << "," << c.y;
    EXPECT_EQ(s->VY, c.vy) << c.x << "," << c.y;
    EXPECT_EQ(s->X, c.x + c.vx);
  }
}

TEST_F(MotionTest, MovementCostAtFullDiagonalSpeed) {
  Creature* a = Make(kNative, 100, 100);
  Watch(*a, {a, a});
  a->VX = a->VY = 9.0;  // limited to Spd 5
  a->Move();
  // Each axis is limited separately, so a diagonal reaches sqrt(50) = 7.07, more than Spd, and
  // pays for it.
  EXPECT_EQ(a->Energy, 10 - static_cast<int32_t>(std::sqrt(50.0) * 10.0));
  EXPECT_EQ(a->Energy, 10 - 70);
}

TEST_F(MotionTest, ScoresWrapAroundInsteadOfOverflowing) {
  Creature* a = Make(kNative, 100, 100);
  Creature* b = Make(kNative, 105, 100);
  Watch(*a, {b, a});
  // Zero here stops the neighbour from steering, so the speed stays 3 and 4 and the cost is
  // exactly 50.
  a->Genes[gene::kCll] = 0;
  a->Energy = kInt32Min;
  a->Safety = kInt32Max;
  a->VX = 3.0;
  a->VY = 4.0;  // pays trunc(5 x 10)
  a->Move();
  // Signed overflow is undefined in C++, so the scores must wrap by design: the maximum plus 10 is
  // the minimum plus 9, and the minimum less 50 is the maximum less 49.
  EXPECT_EQ(a->Safety, kInt32Min + 9);
  EXPECT_EQ(a->Energy, kInt32Max - 49);
}

TEST_F(MotionTest, ExtremeDosesDoNotStopTheProgram) {
  TheWorld.Settings.MaxEnergyDose = 100000;
  TheWorld.Settings.MaxSafetyDose = -100000;
  Creature* a = Make(kNative, 100, 100);
  Creature* b = Make(kNative, 300, 300);
  Creature* s = Make(kStranger, 101, 101);
  Watch(*a, {b, s});
  a->Genes[gene::kRebound] = 2.0;
  a->VX = a->VY = 8.0;
  a->Genes[gene::kSpd] = 8.0;
  a->Move();
  // The energy dose scales both the gain from the contact and the cost of moving: 10 + 100000 -
  // 1131370.
  EXPECT_EQ(a->Energy, 10 + 100000 - static_cast<int32_t>(std::sqrt(128.0) * 100000.0));
  // The far native gives 200 x -100000 / 80200 = -249.4, truncated towards zero to -249.
  EXPECT_EQ(a->Safety, 10 + static_cast<int32_t>(200 * -100000.0 / (200 * 200 + 200 * 200 + 200)));
}

}  // namespace
