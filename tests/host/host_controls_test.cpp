/*
 * Checks the pause, step and speed controls and the window title built from them. Both tests walk
 * a table: NextControlState takes a state, an event and a flag for frames and gives the next
 * state, and TitleText turns a run status plus a control state into one string. No state passes
 * from one row to the next, so rows can be added or reordered freely.
 */
#include "platform/host/host_controls.h"

#include <gtest/gtest.h>

namespace {

using E = ControlEvent;

// Paused(false) is the plain running state at normal speed, the base from which the rows vary. The
// fourth field stays empty here; rows that need it build a ControlState directly.
ControlState Paused(bool paused, bool step = false, Speed speed = Speed::kNormal) {
  return {paused, step, speed, ""};
}

TEST(NextControlState, FollowsEachRule) {
  struct Case {
    const char* name;
    ControlState before;
    ControlEvent event;
    bool frames;
    ControlState after;
  };
  // A step clears the pause and sets step_pending; the next kFrameShown pauses again and clears
  // the flag. From {true, false}, kStep gives {false, true} and kFrameShown then brings back
  // {true, false}.
  const Case cases[] = {
      {"Pause pauses", Paused(false), E::kPause, true, Paused(true)},
      {"Pause again continues", Paused(true), E::kPause, true, Paused(false)},
      {"Pause cancels a step", Paused(false, true), E::kPause, true, Paused(true)},
      {"a step runs one frame", Paused(true), E::kStep, true, Paused(false, true)},
      {"a step while running pauses at the next frame", Paused(false), E::kStep, true,
       Paused(false, true)},
      {"no step without frames", Paused(true), E::kStep, false, Paused(true)},
      {"the stepped frame pauses", Paused(false, true), E::kFrameShown, true, Paused(true)},
      {"a frame without a step", Paused(false), E::kFrameShown, true, Paused(false)},
      {"another key continues", Paused(true), E::kOtherKey, true, Paused(false)},
      {"fast", Paused(false), E::kToggleFast, true, Paused(false, false, Speed::kFastest)},
      {"fast again is x1", Paused(false, false, Speed::kFastest), E::kToggleFast, true,
       Paused(false)},
      {"x4 from fast", Paused(false, false, Speed::kFastest), E::kToggleFour, true,
       Paused(false, false, Speed::kFour)},
      {"x4 again is x1", Paused(false, false, Speed::kFour), E::kToggleFour, true, Paused(false)},
      {"speed keeps the pause", Paused(true), E::kSpeedFastest, true,
       Paused(true, false, Speed::kFastest)},
      {"x1", Paused(false, false, Speed::kFour), E::kSpeedNormal, true, Paused(false)},
      {"x4", Paused(false), E::kSpeedFour, false, Paused(false, false, Speed::kFour)},
  };
  for (const Case& c : cases) {
    const ControlState s = NextControlState(c.before, c.event, c.frames);
    EXPECT_EQ(s.paused, c.after.paused) << c.name;
    EXPECT_EQ(s.step_pending, c.after.step_pending) << c.name;
    EXPECT_EQ(s.speed, c.after.speed) << c.name;
  }
}

TEST(TitleText, ShowsTheStateAndWhileRunningGenerationAndBest) {
  // Left at its defaults, so its titles carry no generation or best.
  RunStatus setup;
  RunStatus running;
  running.state = RunStatus::State::kRunning;
  running.generation = 4;
  running.best_fitness = 1234;
  struct Case {
    RunStatus status;
    ControlState controls;
    const char* title;
  };
  // The parts keep a fixed order: name, state, generation, best, the controls' own text, then the
  // GIF note. A pause or a raised speed takes the place of the word running.
  const Case cases[] = {
      {setup, Paused(false), "evofield"},
      {setup, Paused(true), "evofield - paused"},
      {running, Paused(false), "evofield - running - generation 4 - best 1234"},
      {running, Paused(true), "evofield - paused - generation 4 - best 1234"},
      {running, Paused(false, false, Speed::kFour), "evofield - x4 - generation 4 - best 1234"},
      {running, Paused(false, false, Speed::kFastest),
       "evofield - fast - generation 4 - best 1234"},
      {setup, ControlState{false, false, Speed::kNormal, "recording"}, "evofield - recording"},
      {running, ControlState{true, false, Speed::kNormal, "replaying"},
       "evofield - paused - generation 4 - best 1234 - replaying"},
      {running, ControlState{false, false, Speed::kNormal, "", true},
       "evofield - running - generation 4 - best 1234 - recording GIF"},
      {setup, ControlState{false, false, Speed::kNormal, "recording", true},
       "evofield - recording - recording GIF"},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleText(c.status, c.controls), c.title);
}

}  // namespace
