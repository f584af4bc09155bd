/*
 * Checks that creature traces written with a kept text cache are the same, character for
 * character, as traces written without one. The fixture fills a small world, the tests change it,
 * and the cached and the uncached output of one state are compared. The cache lives as long as a
 * test, so texts kept from an earlier write could be wrongly reused in a later one. The integer
 * writer is held against std::to_chars in the same way.
 */
#include "outputs/trace.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "sim/creature.h"

namespace {

// Three creatures watching two neighbours each, written by a trace that keeps its texts
// from frame to frame; each frame must read as a trace that keeps nothing writes it.
class TraceCreaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaults(world_);
    world_.Creatures = &slots_;
    world_.Settings.PopulationSize = 3;
    for (size_t i = 0; i < creatures_.size(); ++i) {
      Creature& c = creatures_[i];
      c.Settings = &world_.Settings;
      c.Neighbours.entries = lists_[i].data();
      c.X = c.PrevX = 10.25 * static_cast<double>(i + 1);
      c.Y = c.PrevY = 0.1 * static_cast<double>(i + 1);
      c.Genes = {0.5, 1.0 / 3, 0, 0, 0, 0, static_cast<double>(i)};
    }
    // Slots count from 1 while the array counts from 0, so slot 1 holds creatures_[0]; the fourth
    // creature gets no slot.
    for (int32_t i = 1; i <= 3; ++i) slots_[i] = &creatures_[static_cast<size_t>(i - 1)];
  }
  std::string Kept() {
    std::string out;
    TraceWriter::AppendCreatures(out, world_, true, texts_);
    return out;
  }
  std::string Fresh() {
    std::string out;
    TraceWriter::AppendCreatures(out, world_, true);
    return out;
  }
  // Walks to a creature's list, counted from 0 in written order, by finding the key once per
  // creature; the + 1 keeps the next search from finding the same key again.
  static std::string Neighbours(const std::string& json, int creature) {
    size_t at = 0;
    for (int i = 0; i <= creature; ++i) at = json.find("\"neighbours\":[", at) + 1;
    // The key text has 14 characters and at is one past its start, so 13 more reach the first
    // character after the bracket.
    const size_t first = at + 13;
    return json.substr(first, json.find(']', first) - first);
  }

  World world_{};
  CreatureArray slots_{};
  std::array<Creature, 4> creatures_{};  // the fourth is not in the population
  std::array<std::array<Creature*, 2>, 4> lists_{};
  TraceTextCache texts_;
};

TEST_F(TraceCreaturesTest, NeighboursAreWrittenAsTheirSlotsAndAStrangerToThePopulationAsZero) {
  lists_[0] = {&creatures_[2], &creatures_[0]};
  lists_[1] = {&creatures_[3], &creatures_[1]};
  lists_[2] = {&creatures_[1], &creatures_[1]};
  const std::string json = Kept();
  EXPECT_EQ(Neighbours(json, 0), "3,1");
  EXPECT_EQ(Neighbours(json, 1), "0,2");
  EXPECT_EQ(Neighbours(json, 2), "2,2");
  EXPECT_EQ(json, Fresh());

  // The array rearranged (as a generation change sorts it): the slots follow.
  std::swap(slots_[1], slots_[3]);
  // The third creature written is now creatures_[0], whose neighbours creatures_[2] and
  // creatures_[0] have moved to slots 1 and 3.
  const std::string swapped = Kept();
  EXPECT_EQ(Neighbours(swapped, 2), "1,3");  // the first creature, now in slot 3
  EXPECT_EQ(swapped, Fresh());
}

TEST_F(TraceCreaturesTest, KeptTextsAreUsedOnlyForTheSameNumbers) {
  for (auto& list : lists_) list = {&creatures_[0], &creatures_[1]};
  struct Step {
    const char* what;
    void (*change)(Creature& c);
  };
  const Step steps[] = {
      {"at rest", [](Creature&) {}},
      {"moved", [](Creature& c) { c.PrevX = c.X, c.PrevY = c.Y, c.X += 0.1, c.Y -= 1e-9; }},
      {"confined after the move",
       [](Creature& c) { c.PrevX = c.X + 1, c.PrevY = -c.Y, c.X = 2, c.Y = 2; }},
      {"the last frame's position as px",
       [](Creature& c) { c.PrevX = c.X, c.PrevY = c.Y, c.X = 1.0 / 7, c.Y = 1e300; }},
      {"minus zero", [](Creature& c) { c.PrevX = c.X, c.PrevY = c.Y, c.X = -0.0, c.Y = 0.0; }},
      {"new genes", [](Creature& c) { c.Genes[3] = 0.1 + 0.2; }},
  };
  // The changes add up from step to step, and the cache still holds the texts of the step before
  // when the next one is written.
  for (const Step& step : steps) {
    for (Creature& c : creatures_) step.change(c);
    EXPECT_EQ(Kept(), Fresh()) << step.what;
  }
}

TEST(WriteInt, WritesWhatToCharsWrites) {
  // Several values sit on both sides of a change in digit count, such as 99 and 100. INT64_MIN has
  // no positive counterpart in int64_t, so negating it first would overflow.
  const int64_t values[] = {0,         1,         9,   10,  42,   99,    100,
                            101,       -1,        -9,  -10, -99,  -100,  123456789,
                            INT64_MAX, INT64_MIN, 255, 999, 1000, 65535, 35};
  for (const int64_t v : values) {
    char mine[kIntTextMax], theirs[kIntTextMax];
    const std::string a(mine, WriteInt(mine, v));
    const std::string b(theirs, std::to_chars(theirs, theirs + kIntTextMax, v).ptr);
    EXPECT_EQ(a, b) << v;
  }
}

}  // namespace
