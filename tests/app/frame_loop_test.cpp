#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "shell_fixture.h"
#include "sim/world.h"
#include "ui/setup_screen_layout.h"

namespace {

// Passes the program's phases to the script player, which types the script's keys as a
// user would ('S' starts, ESC leaves a run, ESC at the setup screen quits), and records
// what each frame left on view.
class Recorder : public RunObserver {
 public:
  static constexpr int64_t kRunaway = 200;  // a run that ignores its ESC must still end

  explicit Recorder(ScriptPlayer& player) : player_(player) {}

  int64_t stop_after = 0;  // end the program after this frame (0: never)
  std::function<void(int64_t frame)> on_frame_begins;

  int setups = 0;
  std::vector<int> codes_at_setup;  // keys left in the buffer when a setup screen starts
  std::vector<int> shown_at_begin;  // page on view when a frame begins
  std::vector<int> shown;           // page on view once a frame has been shown
  std::vector<uint32_t> frame_start;

  void SetupScreenEntered() override {
    codes_at_setup.push_back(Keys().CodesWaiting());
    Keys().Clear();  // a leftover key would drive the screen astray; the count tells
    ++setups;
    player_.SetupEntered();
  }
  void SetupScreenLeft() override { player_.SetupLeft(); }
  void FrameBegins(int64_t frame) override {
    shown_at_begin.push_back(Screen().ShownPage());
    player_.FrameBegins(frame);
    if (on_frame_begins) on_frame_begins(frame);
  }
  void FrameShown(int64_t frame, const World& world) override {
    shown.push_back(Screen().ShownPage());
    frame_start.push_back(TheApplication.FrameStart);
    if (world.ReturnToMenu) player_.FrameLoopEnded();
    if (frame == stop_after) throw ProgramExit{0};
    if (frame >= kRunaway) throw ProgramExit{99};
  }

 private:
  ScriptPlayer& player_;
};

class FrameLoopTest : public ShellTest {
 protected:
  int Run() {
    SetRunObserver(&recorder_);
    return RunProgram();
  }
  Recorder recorder_{player_};
};

TEST_F(FrameLoopTest, PagesAlternateFromPageOneWhileTheOtherIsOnView) {
  Play("key S");
  recorder_.stop_after = 6;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(recorder_.shown, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  // Each frame is drawn while the page of the frame before (or the setup screen) is shown.
  EXPECT_EQ(recorder_.shown_at_begin, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(FrameLoopTest, EveryFrameStartsOnTheDividerOverAClearedPage) {
  constexpr int kUnusedColour = colour::kLightBlue;  // nothing the program draws is light blue
  Play("key S");
  recorder_.stop_after = 1;
  recorder_.on_frame_begins = [](int64_t) {
    Screen().SetDrawPage(1);
    Screen().SetColour(kUnusedColour);
    Screen().DrawLine(0, 0, 639, 349);  // left over from an earlier frame
  };
  EXPECT_EQ(Run(), 0);
  const int page = Screen().ShownPage();
  int divider = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_NE(Screen().Pixel(page, x, y), kUnusedColour) << x << "," << y;
    divider += Screen().Pixel(page, kDividerX, y) == colour::kWhite;
  }
  // Creatures at the field's right edge may cover a few of its pixels.
  EXPECT_GE(divider, kScreenHeight - 20);
}

TEST_F(FrameLoopTest, PacingWaitEndsAtTheMidnightRestart) {
  Play("key S");
  recorder_.stop_after = 2;
  int polls_before_frame_two = 0;
  recorder_.on_frame_begins = [&](int64_t frame) {
    if (frame == 1) backend_.Headless().SetTicks(kTicksPerDay - 1), backend_.clock_polls = 0;
    if (frame == 2) polls_before_frame_two = backend_.clock_polls;
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(recorder_.frame_start, (std::vector<uint32_t>{kTicksPerDay - 1, 0}));
  EXPECT_LT(polls_before_frame_two, 10);  // not a day's worth of polling
}

TEST_F(FrameLoopTest, EscEndsTheRunAfterItsFrameAndEscAtTheSetupScreenQuits) {
  Play("key S\nat 3\nkey ESC\nsetup\nkey ESC");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(recorder_.shown.size(), 3u);  // the ESC frame itself is finished and shown
  EXPECT_EQ(recorder_.setups, 2);
  EXPECT_EQ(recorder_.codes_at_setup, (std::vector<int>{0, 0}));
}

TEST_F(FrameLoopTest, KeysLeftOverFromARunDoNotReachTheSetupScreen) {
  Play("key S\nsetup\nkey ESC");
  recorder_.on_frame_begins = [](int64_t frame) {
    if (frame != 2) return;
    Keys().PushChar(keycode::kEsc);
    Keys().PushChar('A');  // one key a frame: this one is still waiting when the run ends
    Keys().PushExtended(keycode::kLeft);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(recorder_.shown.size(), 2u);
  EXPECT_EQ(recorder_.codes_at_setup, (std::vector<int>{0, 0}));
}

TEST_F(FrameLoopTest, EverySimulationRunBeginsOnPageOne) {
  // The first run ends on page 1, the second on page 0.
  Play("key S\nat 3\nkey ESC\nsetup\nkey S\nat 5\nkey ESC\nsetup\nkey ESC");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(recorder_.shown, (std::vector<int>{1, 0, 1, 1, 0}));
  EXPECT_EQ(recorder_.setups, 3);
}

TEST_F(FrameLoopTest, LeavingTheFirstSetupScreenWithEscDrawsNoFrame) {
  Play("key ESC");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(recorder_.shown.empty());
  EXPECT_EQ(recorder_.setups, 1);
}

}  // namespace
