// Distances, neighbour refinement and the creature's picture.
#include "sim_fixture.h"

namespace {

using PerceptionTest = SimTest;

TEST_F(PerceptionTest, DistanceTruncatesTheDifferenceNotTheCoordinates) {
  struct Case {
    double sx, sy, ox, oy;
    int32_t distance;
  };
  const Case cases[] = {
      {100.0, 50.0, 103.7, 45.8, 25},
      {10.9, 5.0, 10.1, 5.0, 0},
      {10.0, 5.0, 8.5, 5.0, 1},
      {0.0, 0.0, 479.0, 349.0, 479 * 479 + 349 * 349},
  };
  for (const Case& c : cases) {
    const Creature* s = Make(kNative, c.sx, c.sy);
    const Creature* o = Make(kNative, c.ox, c.oy);
    EXPECT_EQ(s->DistanceSq(*o), c.distance)
        << c.sx << "," << c.sy << " to " << c.ox << "," << c.oy;
    EXPECT_EQ(o->DistanceSq(*s), c.distance);
  }
}

TEST_F(PerceptionTest, DistanceFarOutsideTheFieldClampsInsteadOfOverflowing) {
  const Creature* s = Make(kNative, -3e9, -3e9);
  const Creature* o = Make(kNative, 3e9, 3e9);
  EXPECT_EQ(s->DistanceSq(*o), 2147483647);
}

// S at the origin watches B at distance 100 (and itself in slot 2). B's list holds the
// candidates; the table gives what slot 1 of S holds after the refinement.
class RefineSlotTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    s_ = Make(kNative, 0, 0);
    b_ = Make(kNative, 10, 0);
  }
  Creature* Candidate(int32_t kind, double x) {
    Creature* c = Make(kind, x, 0);
    Watch(*c, {c, c});
    return c;
  }
  Creature* s_ = nullptr;
  Creature* b_ = nullptr;
};

TEST_F(RefineSlotTest, LaterQualifyingCandidateWinsEvenWhenFarther) {
  Creature* nearer = Candidate(kNative, 1);
  Creature* near = Candidate(kNative, 5);
  Watch(*s_, {b_, s_});
  Watch(*b_, {nearer, near});
  s_->RefineNeighbours();
  EXPECT_EQ(s_->Neighbours[1], near);
}

TEST_F(RefineSlotTest, StrangerAfterCloserNativeWins) {
  Creature* native = Candidate(kNative, 1);
  Creature* stranger = Candidate(kStranger, 50);
  Watch(*s_, {b_, s_});
  Watch(*b_, {native, stranger});
  s_->RefineNeighbours();
  EXPECT_EQ(s_->Neighbours[1], stranger);
}

TEST_F(RefineSlotTest, CloserNativeAfterStrangerWins) {
  Creature* stranger = Candidate(kStranger, 50);
  Creature* native = Candidate(kNative, 1);
  Watch(*s_, {b_, s_});
  Watch(*b_, {stranger, native});
  s_->RefineNeighbours();
  EXPECT_EQ(s_->Neighbours[1], native);
}

TEST_F(RefineSlotTest, NativeAtEqualDistanceIsNotAdoptedButAStrangerIs) {
  Creature* equal_native = Candidate(kNative, -10);
  Watch(*s_, {b_, s_});
  Watch(*b_, {equal_native, b_});
  s_->RefineNeighbours();
  EXPECT_EQ(s_->Neighbours[1], b_);

  Creature* equal_stranger = Candidate(kStranger, -10);
  Watch(*s_, {b_, s_});
  Watch(*b_, {equal_stranger, b_});
  s_->RefineNeighbours();
  EXPECT_EQ(s_->Neighbours[1], equal_stranger);
}

TEST_F(RefineSlotTest, CandidatesAreMeasuredAgainstTheOriginalB) {
  // 3 is closer than B (10) but not than 1, the candidate adopted before it.
  Creature* nearest = Candidate(kNative, 1);
  Creature* nearer = Candidate(kNative, 3);
  Watch(*s_, {b_, s_});
  Watch(*b_, {nearest, nearer});
  s_->RefineNeighbours();
  EXPECT_EQ(s_->Neighbours[1], nearer);
}

TEST_F(PerceptionTest, SelfReferencesGiveWayToSlotOneUnlessSlotOneIsSelf) {
  Creature* s = Make(kNative, 0, 0);
  Creature* a = Make(kNative, 30, 0);
  Creature* t = Make(kStranger, 60, 0);
  Watch(*a, {a, a});
  Watch(*t, {t, t});
  struct Case {
    const char* name;
    Creature* before[2];
    Creature* after[2];
  };
  const Case cases[] = {
      {"self in slot 2", {a, s}, {a, a}},
      {"self in slot 1 persists", {s, a}, {s, a}},
      {"self in both", {s, s}, {s, s}},
      {"stranger in own list replaces self", {s, t}, {t, t}},
  };
  for (const Case& c : cases) {
    Watch(*s, {c.before[0], c.before[1]});
    s->RefineNeighbours();
    EXPECT_EQ(s->Neighbours[1], c.after[0]) << c.name;
    EXPECT_EQ(s->Neighbours[2], c.after[1]) << c.name;
  }
}

TEST_F(PerceptionTest, OwnListIsReadWhileItIsRewritten) {
  // Slot 1 first turns from the stranger T into the closer native N. When slot 2 (S
  // itself) then reads S's own list, it sees N, not T, so it adopts no stranger and
  // finally takes slot 1's entry.
  Creature* s = Make(kNative, 0, 0);
  Creature* t = Make(kStranger, 50, 0);
  Creature* n = Make(kNative, 5, 0);
  Watch(*t, {n, n});
  Watch(*n, {n, n});
  Watch(*s, {t, s});
  s->RefineNeighbours();
  EXPECT_EQ(s->Neighbours[1], n);
  EXPECT_EQ(s->Neighbours[2], n);
}

TEST_F(PerceptionTest, AStrangerWatchingItselfReadsTheStrangerJustAdopted) {
  // Slot 3 holds S itself, a stranger. Reading S's own list, it adopts T from slot 1, then U
  // from slot 2, then reads itself, which by then holds U: U stays. Taking the last stranger
  // of the list as it stood would pick S, and the self-reference would turn into T.
  TheWorld.Settings.NeighbourCount = 3;
  Creature* s = Make(kStranger, 0, 0);
  Creature* t = Make(kStranger, 30, 0);
  Creature* u = Make(kStranger, 60, 0);
  Watch(*t, {t, t, t});
  Watch(*u, {u, u, u});
  Watch(*s, {t, u, s});
  s->RefineNeighbours();
  EXPECT_EQ(s->Neighbours[1], t);
  EXPECT_EQ(s->Neighbours[2], u);
  EXPECT_EQ(s->Neighbours[3], u);
}

TEST_F(PerceptionTest, ACreatureWatchedInSeveralSlotsGivesEachTheSameNeighbour) {
  // B is met again in slot 3 after slot 2 took a stranger: slot 3 takes what slot 1 took.
  TheWorld.Settings.NeighbourCount = 3;
  Creature* s = Make(kNative, 0, 0);
  Creature* b = Make(kNative, 40, 0);
  Creature* near = Make(kNative, 10, 0);
  Creature* far = Make(kNative, 90, 0);
  Creature* t = Make(kStranger, 70, 0);
  Watch(*b, {far, near, far});
  Watch(*t, {t, t, t});
  Watch(*s, {b, t, b});
  s->RefineNeighbours();
  EXPECT_EQ(s->Neighbours[1], near);
  EXPECT_EQ(s->Neighbours[2], t);
  EXPECT_EQ(s->Neighbours[3], near);
}

TEST_F(PerceptionTest, RefinementDrawsNothing) {
  Creature* s = Make(kNative, 0, 0);
  Watch(*s, {s, s});
  const uint32_t before = RandomState();
  s->RefineNeighbours();
  EXPECT_EQ(RandomState(), before);
}

TEST_F(PerceptionTest, DrawConfinesThePositionAndStoresIt) {
  struct Case {
    double in, out;
  };
  const Case xs[] = {{1.5, 2.0},     {2.0, 2.0}, {477.4, 477.0},
                     {477.0, 477.0}, {-50, 2.0}, {240.25, 240.25}};
  const Case ys[] = {{1.5, 2.0},     {2.0, 2.0},   {347.4, 347.0},
                     {347.0, 347.0}, {900, 347.0}, {175.5, 175.5}};
  Creature* c = Make(kNative, 100, 100);
  for (const Case& x : xs) {
    c->X = x.in;
    c->Y = 100;
    c->Draw();
    EXPECT_EQ(c->X, x.out) << "X " << x.in;
    EXPECT_EQ(c->Y, 100);
  }
  for (const Case& y : ys) {
    c->X = 100;
    c->Y = y.in;
    c->Draw();
    EXPECT_EQ(c->Y, y.out) << "Y " << y.in;
    EXPECT_EQ(c->X, 100);
  }
}

TEST_F(PerceptionTest, DrawShowsTheTrailAndTwoSmallCircles) {
  SetDrawPage(1);
  Creature* c = Make(kStranger, 100.7, 50.2);
  c->PrevX = 90.9;
  c->PrevY = 50.9;
  c->Draw();
  const Framebuffer& fb = Screen();
  const int lit[][2] = {{100, 50}, {98, 50}, {102, 50}, {99, 49}, {101, 51}, {100, 49},
                        {100, 51}, {99, 50}, {101, 50}, {90, 50}, {95, 50}};
  for (const auto& p : lit) EXPECT_EQ(fb.Pixel(1, p[0], p[1]), 13) << p[0] << "," << p[1];
  EXPECT_EQ(fb.Pixel(1, 103, 50), 0);
  EXPECT_EQ(fb.Pixel(1, 100, 52), 0);
  EXPECT_EQ(fb.Pixel(0, 100, 50), 0) << "only the drawing page";
}

TEST_F(PerceptionTest, DrawFromAFarTrailStartDoesNotFail) {
  Creature* c = Make(kNative, 100, 100);
  c->PrevX = 1e12;
  c->PrevY = -1e12;
  c->Draw();
  EXPECT_EQ(c->X, 100);
}

}  // namespace
