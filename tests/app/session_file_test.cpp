// The session's text: what the writer makes reads back as the same session, and the clock
// stamps carry across the midnight restart.

#include "harness/session/session_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness/session/elapsed_ticks.h"

namespace {

// A digest with a different value in each part, so that swapped fields show up, and with high bits
// set, so that a signed or narrowed number would not survive the round trip. There is one creature
// part per head of population.
StateDigest Digest(int64_t frame, int32_t population) {
  StateDigest d;
  d.frame = frame;
  d.rng = 4294967295u;
  d.population = population;
  d.settings_part = 0x01234567;
  d.world_part = 0x89abcdef;
  for (int32_t i = 0; i < population; ++i) d.creature_parts.push_back(0xf0000000u + i);
  d.whole = 0xfedcba9876543210u;
  return d;
}

TEST(SessionFile, WhatIsWrittenReadsBackTheSame) {
  Session s;
  s.seed = 77;
  s.mouse = false;
  s.origin = "headless";
  // One writer takes the pointer, key and end records in play order; their ticks run 0, 0, 12, 12,
  // 13, 13 and never fall.
  SessionText text;
  std::string all = SessionText::Header(s);
  all += text.Pointer({0, {0, 560, 170}, 0});
  all += text.Key({3, 1, 83, 0});
  all += SessionText::Checkpoint('s', Digest(0, 2));
  all += text.Pointer({9, {5, -32768, 32767}, 12});
  // Codes 0 and 75 on successive reads, the way an extended key leaves the keyboard queue; the
  // zero must be kept as a real code.
  all += text.Key({20, 20, 0, 12});
  all += text.Key({21, 21, 75, 13});
  all += SessionText::Checkpoint('f', Digest(1000, 35));
  SessionEnd end{SessionEndKind::kFrame, 30, {Digest(1000, 35), 0}, 13};
  all += text.End(end);

  std::istringstream in(all);
  Session back;
  std::string error;
  ASSERT_TRUE(ParseSession(in, back, error)) << error << "\n" << all;
  EXPECT_EQ(back.seed, 77u);
  EXPECT_FALSE(back.mouse);
  EXPECT_EQ(back.origin, "headless");
  ASSERT_EQ(back.keys.size(), 3u);
  EXPECT_EQ(back.keys[0].read, 3);
  EXPECT_EQ(back.keys[0].visible, 1);
  EXPECT_EQ(back.keys[1].code, 0);
  EXPECT_EQ(back.keys[2].read, 21);
  EXPECT_EQ(back.keys[2].code, 75);
  EXPECT_EQ(back.keys[2].tick, 13);
  ASSERT_EQ(back.pointers.size(), 2u);
  EXPECT_EQ(back.pointers[1].call, 9);
  EXPECT_EQ(back.pointers[1].state.x, -32768);
  EXPECT_EQ(back.pointers[1].state.y, 32767);
  EXPECT_EQ(back.pointers[1].state.buttons, 5);
  EXPECT_EQ(back.pointers[1].tick, 12);
  ASSERT_EQ(back.starts.size(), 1u);
  // Lines count from 1: the header, one pointer line and one key line come before this checkpoint.
  EXPECT_EQ(back.starts[0].line, 7);
  // The end record carries a digest of frame 1000 too, but it goes to back.end and adds no entry
  // here.
  ASSERT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(back.frames[0].digest.whole, 0xfedcba9876543210u);
  EXPECT_EQ(back.frames[0].digest.creature_parts.size(), 35u);
  // The last of 35 parts: 0xf0000000 + 34, and 34 is 0x22.
  EXPECT_EQ(back.frames[0].digest.creature_parts[34], 0xf0000022u);
  EXPECT_EQ(back.end.kind, SessionEndKind::kFrame);
  EXPECT_EQ(back.end.call, 30);
  EXPECT_EQ(back.end.checkpoint.digest.rng, 4294967295u);
  EXPECT_EQ(back.end.checkpoint.digest.settings_part, 0x01234567u);
}

// One way to load a session file, one set of messages, for the window and the runner alike.
TEST(SessionFile, LoadingSaysWhichFileAndWhy) {
  Session session;
  std::string error;
  const std::string missing = ::testing::TempDir() + "no-such.ses";
  EXPECT_FALSE(LoadSession(missing, session, error));
  EXPECT_EQ(error, "cannot read session '" + missing + "': No such file or directory");
  const std::string other = ::testing::TempDir() + "other.ses";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadSession opens it.
  std::ofstream(other) << "hello\n";
  EXPECT_FALSE(LoadSession(other, session, error));
  EXPECT_EQ(error, other + ": not an evofield session");
}

TEST(SessionFile, OnlyTheRunnerReplaysASeedOrNoMouse) {
  Session session;
  EXPECT_EQ(HostReplayProblem(session), "");
  session.seed = 5;
  const std::string refusal =
      "a session with a seed or without a mouse replays only in evofield-headless";
  EXPECT_EQ(HostReplayProblem(session), refusal);
  // Seed back to 0, so that the missing mouse alone must cause the refusal.
  session.seed = 0;
  session.mouse = false;
  EXPECT_EQ(HostReplayProblem(session), refusal);
}

// The first reading is the origin and gives 0. A reading below the previous one means midnight has
// passed: from kTicksPerDay - 2 it is 2 ticks to midnight and 3 more after it, hence 5. An equal
// reading adds nothing.
TEST(ElapsedTicks, CountOnAcrossTheMidnightRestart) {
  ElapsedTicks ticks;
  EXPECT_EQ(ticks.At(kTicksPerDay - 2), 0);
  EXPECT_EQ(ticks.At(kTicksPerDay - 1), 1);
  EXPECT_EQ(ticks.At(3), 5);
  EXPECT_EQ(ticks.At(3), 5);
}

}  // namespace
