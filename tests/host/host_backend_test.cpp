#include "platform/host/host_backend.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "tests/host/fake_host.h"

namespace {

// A frame loop as the program runs it: read the clock, show a frame, wait for the clock's
// next tick, read the pointer.
class HostBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keys().Clear();
    TheRunStatus() = RunStatus{};
    TheRunStatus().state = RunStatus::State::kRunning;
    host_.OpenDisplay();
  }
  void TearDown() override {
    Keys().Clear();
    TheRunStatus() = RunStatus{};
  }

  // Frames shown until the steps run out (or `limit` frames).
  int RunFrames(int limit = 1000) {
    int frames = 0;
    try {
      while (frames < limit) {
        ticks_.push_back(host_.ClockTicks());
        ++frames;
        host_.PageShown();
        while (host_.ClockTicks() == ticks_.back()) {
        }
        host_.BeforePointerRead();
        host_.AfterPointerRead(TheMouseDriver().Read());
      }
    } catch (const StepsRanOut&) {
    }
    return frames;
  }
  void Then(std::function<void(FakeHost&)> step) { host_.steps.push_back(std::move(step)); }
  void Idle(int n) {
    for (int i = 0; i < n; ++i) Then([](FakeHost&) {});
  }

  FakeHost host_;
  std::vector<uint32_t> ticks_;
};

TEST_F(HostBackendTest, PausedNoFrameIsShownAndAStepShowsExactlyOne) {
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });
  Idle(20);  // two seconds paused
  Then([](FakeHost& h) {
    HostKeyDown f11;
    f11.key = HostKey::kFunction;
    f11.number = 11;
    h.OnKeyDown(f11);
  });
  Idle(20);
  EXPECT_EQ(RunFrames(), 2);
  EXPECT_TRUE(host_.Controls().paused);
  EXPECT_EQ(host_.title, "evofield - paused - generation 0 - best 0");
}

TEST_F(HostBackendTest, ThePausedTimeDoesNotCountOnTheClock) {
  Idle(30);  // a few frames' pacing waits
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });
  Idle(50);  // five seconds paused
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });
  Idle(30);
  RunFrames();
  // Every frame took one tick: the pause left no gap in the count.
  for (size_t i = 1; i < ticks_.size(); ++i) EXPECT_EQ(ticks_[i], ticks_[i - 1] + 1) << i;
}

TEST_F(HostBackendTest, AKeyOtherThanTheStepKeyContinuesAndIsTakenByThePause) {
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });
  Idle(3);
  Then([](FakeHost& h) { h.Type("x"); });
  Idle(20);
  const int frames = RunFrames(5);
  EXPECT_EQ(frames, 5);
  EXPECT_FALSE(host_.Controls().paused);
  EXPECT_FALSE(Keys().Available());
}

TEST_F(HostBackendTest, KeysReachTheProgramWhenNotPaused) {
  Then([](FakeHost& h) {
    h.Type("x");
    h.Key(HostKey::kLeft);
  });
  RunFrames(3);
  ASSERT_EQ(Keys().CodesWaiting(), 3);
  EXPECT_EQ(Keys().Pop(), 'x');
  EXPECT_EQ(Keys().Pop(), 0);
  EXPECT_EQ(Keys().Pop(), keycode::kLeft);
}

// The setup screen tests for a key twice before it reads one. A key typed while it slept
// is read at once: the second test must not sleep until some later event.
TEST_F(HostBackendTest, AKeyTypedDuringASleepIsReadWithoutWaitingForAnotherEvent) {
  TheRunStatus().state = RunStatus::State::kSetup;
  const auto key_test = [this] {
    host_.BeforeKeyTest();
    const bool found = Keys().Available();
    host_.AfterKeyTest(found);
    return found;
  };
  Then([](FakeHost& h) {
    HostKeyDown down;
    h.OnKeyDown(down);
    h.OnText("p");  // the key is still held: no further event comes
  });
  bool second = false;
  try {
    while (!key_test()) {
    }
    second = key_test();
  } catch (const StepsRanOut&) {
    FAIL() << "the program slept with a key waiting";
  }
  EXPECT_TRUE(second);
  EXPECT_EQ(host_.sleeps, 1);
}

TEST_F(HostBackendTest, ADisplayTakenAwayWhilePausedEndsTheProgram) {
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });
  Idle(3);
  Then([](FakeHost& h) { h.there = false; });
  Idle(3);
  try {
    RunFrames();
    FAIL() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_GE(host_.steps.size(), 1u);  // ended within two probes
}

TEST_F(HostBackendTest, TheFastestSpeedShowsFramesWithoutSleeping) {
  Then([](FakeHost& h) {
    HostKeyDown f12;
    f12.key = HostKey::kFunction;
    f12.number = 12;
    h.OnKeyDown(f12);
  });
  const int frames = RunFrames(500);
  EXPECT_EQ(frames, 500);
  EXPECT_EQ(host_.sleeps, 1);
  for (size_t i = 1; i < ticks_.size(); ++i) EXPECT_EQ(ticks_[i], ticks_[i - 1] + 1) << i;
}

TEST_F(HostBackendTest, TheFastestSpeedTakesTheHostsEventsAtMostOnceAMillisecond) {
  Then([](FakeHost& h) {
    HostKeyDown f12;
    f12.key = HostKey::kFunction;
    f12.number = 12;
    h.OnKeyDown(f12);
  });
  // The fake clock stands still while the program does not sleep: 500 frames in no time.
  ASSERT_EQ(RunFrames(500), 500);
  const int pumps = host_.pumps;
  EXPECT_LE(pumps, 1);
  host_.now_ns += 1'000'000;
  ASSERT_EQ(RunFrames(1), 1);
  EXPECT_EQ(host_.pumps, pumps + 1);
}

// The program's frame loop with its wait for the display's retrace: read the clock, wait
// for the retrace to begin, show the frame, wait for the clock's next tick, read the pointer.
// `retrace_at` gets each retrace wait's end, in the fake host's time.
int RunRetraceFrames(FakeHost& host, int limit, std::vector<int64_t>& retrace_at,
                     std::vector<uint32_t>& ticks) {
  int frames = 0;
  try {
    while (frames < limit) {
      ticks.push_back(host.ClockTicks());
      while (host.RetraceBit()) {
      }
      while (!host.RetraceBit()) {
      }
      retrace_at.push_back(host.now_ns);
      ++frames;
      host.PageShown();
      while (host.ClockTicks() == ticks.back()) {
      }
      host.BeforePointerRead();
      host.AfterPointerRead(TheMouseDriver().Read());
    }
  } catch (const StepsRanOut&) {
  }
  return frames;
}

// Waiting for the clock's tick, the program no longer reads the retrace: the retraces
// meanwhile (three or four a tick) must not wake it.
TEST_F(HostBackendTest, AtTheProgramsPaceTheHostWakesOnlyForWhatTheProgramWaitsFor) {
  Idle(1000);
  std::vector<int64_t> retrace_at;
  ASSERT_EQ(RunRetraceFrames(host_, 100, retrace_at, ticks_), 100);
  // A wait for the tick and one for the retrace a frame; a retrace under way at the tick
  // adds one.
  EXPECT_LE(host_.sleeps, 100 * 5 / 2);
  for (size_t i = 1; i < ticks_.size(); ++i) EXPECT_EQ(ticks_[i], ticks_[i - 1] + 1) << i;
  // Each frame is shown in a retrace that began after its tick.
  for (size_t i = 0; i < retrace_at.size(); ++i) {
    EXPECT_LT(retrace_at[i] % kRetracePeriodNs, kRetracePulseNs + 1'000'000) << i;
    EXPECT_GE(retrace_at[i], TickStartNs(ticks_[i])) << i;
  }
}

// At the end of a run the program reads the pointer again at once (waiting for a button to
// be let go): the same answer, nothing else polled in between, which looks like a spin but
// is not. A wait there must end by itself, at the latest with the clock's next tick.
TEST_F(HostBackendTest, APointerReadRightAfterTheFramesEndsItsWaitByItself) {
  Idle(1000);
  std::vector<int64_t> retrace_at;
  ASSERT_EQ(RunRetraceFrames(host_, 5, retrace_at, ticks_), 5);
  const int sleeps = host_.sleeps;
  host_.BeforePointerRead();
  host_.AfterPointerRead(TheMouseDriver().Read());
  if (host_.sleeps > sleeps) {
    EXPECT_GE(host_.last_timeout_ms, 0);
    EXPECT_LE(host_.last_timeout_ms, 55);
  }
}

// Frame `f` as the program makes it: the picture decided as the frame begins, then, unless
// skipped, the page cleared and the pixel at x = f of row 0 lit; then the page shown.
bool MakeFrame(FakeHost& host, int f) {
  Framebuffer& screen = Screen();
  const bool drawn = host.PictureWanted();
  screen.SetDrawingSkipped(!drawn);
  const int page = 1 - screen.ShownPage();
  screen.SetDrawPage(page);
  screen.ClearPage();
  screen.PutPixel(f % kScreenWidth, 0);
  screen.SetDrawingSkipped(false);
  screen.ShowPage(page);
  host.PageShown();
  return drawn;
}

// The frame on the picture presented last: the lit pixel of its row 0, or -1.
int FrameOnPicture(const FakeHost& host) {
  const std::vector<uint32_t>& picture = host.Picture();
  for (int x = 0; x < kScreenWidth; ++x) {
    if ((picture[static_cast<size_t>(x)] & 0xFFFFFFu) != 0) return x;
  }
  return -1;
}

TEST_F(HostBackendTest, TheFastestSpeedDrawsOnlyTheFramesTheDisplayShows) {
  Screen().Reset();
  host_.Control(ControlEvent::kSpeedFastest);
  int drawn = 0, last_drawn = -1;
  const int pictures = host_.pictures;
  for (int f = 1; f <= 600; ++f) {  // 0.1 ms a frame: 60 ms, four refreshes of 1/70 s
    host_.now_ns += 100'000;
    if (MakeFrame(host_, f)) {
      ++drawn;
      last_drawn = f;
      EXPECT_EQ(FrameOnPicture(host_), f);  // each drawn frame is presented, and only they are
    }
    EXPECT_EQ(FrameOnPicture(host_), last_drawn) << f;
  }
  EXPECT_GE(drawn, 4);
  EXPECT_LE(drawn, 6);
  EXPECT_EQ(host_.pictures - pictures, drawn);

  // At the program's own pace every frame is drawn and shown.
  host_.Control(ControlEvent::kSpeedNormal);
  for (int f = 601; f <= 620; ++f) {
    EXPECT_TRUE(MakeFrame(host_, f));
    EXPECT_EQ(FrameOnPicture(host_), f);
  }
}

TEST_F(HostBackendTest, APauseAtTheFastestSpeedBeginsWithADrawnFrameOnView) {
  Screen().Reset();
  host_.Control(ControlEvent::kSpeedFastest);
  int f = 0;
  host_.now_ns += 100'000'000;
  ASSERT_TRUE(MakeFrame(host_, ++f));   // a present is due: drawn
  ASSERT_FALSE(MakeFrame(host_, ++f));  // the next one within the refresh is not
  host_.Control(ControlEvent::kPause);
  host_.BeforeKeyTest();  // the program goes on: the frame on view was not drawn
  EXPECT_FALSE(host_.sleeps > 0);
  ASSERT_TRUE(MakeFrame(host_, ++f));  // so the next frame is drawn and presented
  EXPECT_EQ(FrameOnPicture(host_), f);
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });  // paused until Pause again
  host_.BeforeKeyTest();
  EXPECT_GE(host_.sleeps, 1);
  EXPECT_FALSE(host_.Controls().paused);
  EXPECT_EQ(FrameOnPicture(host_), f);
}

TEST_F(HostBackendTest, TheSpeedTallyCountsTheFramesAndTheRunningTimeAtEachSpeed) {
  Screen().Reset();
  int f = 0, fast_drawn = 0;
  for (int i = 0; i < 10; ++i, host_.now_ns += 10'000'000) MakeFrame(host_, ++f);
  host_.Control(ControlEvent::kSpeedFastest);
  for (int i = 0; i < 600; ++i, host_.now_ns += 100'000) fast_drawn += MakeFrame(host_, ++f);
  host_.Control(ControlEvent::kSpeedNormal);
  for (int i = 0; i < 5; ++i, host_.now_ns += 10'000'000) MakeFrame(host_, ++f);

  const std::array<SpeedTally::Row, 3> rows = host_.SpeedRows();
  EXPECT_EQ(rows[0].frames, 15);
  EXPECT_EQ(rows[0].drawn, 15);
  EXPECT_EQ(rows[0].running_ns, 150'000'000);
  EXPECT_EQ(rows[1].frames, 0);
  EXPECT_EQ(rows[1].running_ns, 0);
  EXPECT_EQ(rows[2].frames, 600);
  EXPECT_EQ(rows[2].drawn, fast_drawn);
  EXPECT_LT(fast_drawn, 10);
  EXPECT_EQ(rows[2].running_ns, 60'000'000);
  EXPECT_EQ(SpeedTallyText(rows),
            "speed frames drawn seconds\nx1 15 15 0.150\nx4 0 0 0.000\n"
            "fastest 600 " +
                std::to_string(fast_drawn) + " 0.060\n");
}

TEST_F(HostBackendTest, TheSpeedTallyLeavesOutThePausedTime) {
  Screen().Reset();
  host_.now_ns += 1'000'000'000;
  MakeFrame(host_, 1);
  Then([](FakeHost& h) { h.Key(HostKey::kPause); });  // paused until Pause again
  host_.Control(ControlEvent::kPause);
  host_.BeforeKeyTest();
  ASSERT_FALSE(host_.Controls().paused);
  ASSERT_GE(host_.now_ns, 1'001'000'000);
  host_.now_ns += 500'000'000;
  const std::array<SpeedTally::Row, 3> rows = host_.SpeedRows();
  EXPECT_EQ(rows[0].frames, 1);
  EXPECT_EQ(rows[0].running_ns, 1'500'000'000);
}

TEST_F(HostBackendTest, SpeedFourRunsTheClockFourTimesAsFast) {
  host_.Control(ControlEvent::kSpeedFour);
  for (int i = 0; i < 1000; ++i) Then([](FakeHost&) {});
  const int frames = RunFrames(200);
  ASSERT_EQ(frames, 200);
  // 200 ticks of 54.9 ms at four times the speed.
  const double seconds = static_cast<double>(host_.now_ns) / kNanosPerSecond;
  EXPECT_NEAR(seconds, 200 / kTicksPerSecond / 4, 0.1);
}

}  // namespace
