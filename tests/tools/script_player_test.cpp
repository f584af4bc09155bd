/*
 * Plays parsed scripts through the platform's keyboard and mouse calls and checks what loops
 * shaped like the program's own would read. Load parses the text and installs a backend over a new
 * player, after which the key and pointer reads draw on the script. A test tells the player its
 * phase (setup entered or left, frame begun, frame loop ended), polls, and compares the codes and
 * reads it collected. When the player ends the run, the ender throws, and its stored reason and
 * message are checked.
 */
#include "harness/script_player.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "harness/scripted_backend.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

class RecordingEnder : public RunEnder {
 public:
  // Stores the reason before throwing, so a test can still read it after the throw has broken out
  // of an input loop.
  void EndRun(EndReason r, const std::string& m) override {
    reason = r;
    message = m;
    throw ProgramExit{r == EndReason::kStall ? 3 : 0};
  }
  std::optional<EndReason> reason;
  std::string message;
};

// A player over a script, installed behind the platform's input calls, and the shapes
// of the program's own input loops.
class PlayerTest : public ::testing::Test {
 protected:
  // The keyboard and mouse driver outlive a test, so both are cleared before the new backend goes
  // in.
  void Load(const std::string& text, int64_t stall_limit = 50) {
    std::istringstream in(text);
    ScriptError error;
    ASSERT_TRUE(ParseScript(in, script_, error)) << error.message;
    player_ = std::make_unique<ScriptPlayer>(script_, ender_, stall_limit);
    backend_ = std::make_unique<ScriptedBackend>(*player_);
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().Reset();
    TheMouseDriver().HostAllButtonsUp();
    InstallBackend(backend_.get());
  }
  // The platform holds a raw pointer to backend_, so it is withdrawn before the fixture destroys
  // its members.
  void TearDown() override { InstallBackend(nullptr); }

  // A frame: the frame step's key test and the pointer read at its end.
  void Frame(int64_t frame) {
    // The player must know the frame before the key test, since that is what opens an "at" gate.
    // At most one code is read a frame.
    player_->FrameBegins(frame);
    if (KeyAvailable()) codes_.emplace_back(frame, ReadKeyCode());
    reads_.push_back(MouseReadState());
  }
  // The setup screen's choice loop, for at most `passes` polls.
  void ChoiceLoop(int passes) {
    // The pointer is read before the keys, so a click at the head of a script shows in reads_[0].
    // Codes are filed under frame 0.
    for (int i = 0; i < passes; ++i) {
      reads_.push_back(MouseReadState());
      if (KeyAvailable()) codes_.emplace_back(0, ReadKeyCode());
    }
  }
  // Between the phases: wait for the buttons to be up, then drop every waiting key.
  void WaitForRelease() {
    // Has no bound of its own: with a button held, only the ender's throw gets out of it.
    while (MouseReadState().buttons != 0) {
    }
    while (KeyAvailable()) ReadKeyCode();
  }
  template <class F>
  EndReason Ends(F&& f) {
    // If no reason was stored, kError comes back, which matches neither kScript nor kStall, so the
    // caller's comparison fails too.
    EXPECT_THROW(f(), ProgramExit);
    EXPECT_TRUE(ender_.reason.has_value());
    return ender_.reason.value_or(EndReason::kError);
  }

  Script script_;
  RecordingEnder ender_;
  std::unique_ptr<ScriptPlayer> player_;
  std::unique_ptr<ScriptedBackend> backend_;
  std::vector<std::pair<int64_t, uint8_t>> codes_;
  std::vector<MouseState> reads_;
};

using Codes = std::vector<std::pair<int64_t, uint8_t>>;

// LEFT is two codes, 0 and then 75, so it takes frames 5 and 6; frames 1 and 2 lie before the gate
// and read nothing.
TEST_F(PlayerTest, FrameKeysArriveOneAFrameFromTheGate) {
  Load("at 3\nkey A\nkey B\nkey LEFT\n");
  for (int64_t f = 1; f <= 8; ++f) Frame(f);
  EXPECT_EQ(codes_, (Codes{{3, 'A'}, {4, 'B'}, {5, 0}, {6, 75}}));
  EXPECT_TRUE(player_->Exhausted());
}

// WaitForRelease drops every waiting key, so X must be held back until the next frame begins or it
// would be lost there.
TEST_F(PlayerTest, KeyAfterEscWaitsForTheNextRun) {
  Load("at 1\nkey ESC\nkey X\n");
  player_->SetupEntered();
  player_->SetupLeft();
  Frame(1);
  player_->FrameLoopEnded();
  WaitForRelease();
  EXPECT_EQ(codes_, (Codes{{1, 27}}));
  Frame(2);
  EXPECT_EQ(codes_, (Codes{{1, 27}, {2, 'X'}}));
}

TEST_F(PlayerTest, ClickIsSeenDownByExactlyOneRead) {
  Load("click 510 100\nkey S\n");
  player_->SetupEntered();
  EXPECT_EQ(Ends([&] { ChoiceLoop(20); }), EndReason::kScript);
  ASSERT_GE(reads_.size(), 2u);
  EXPECT_EQ(reads_[0].buttons, kLeftButtonBit);
  EXPECT_EQ(reads_[0].x, 510);
  EXPECT_EQ(reads_[0].y, 100);
  for (size_t i = 1; i < reads_.size(); ++i) EXPECT_EQ(reads_[i].buttons, 0) << i;
  EXPECT_EQ(codes_, (Codes{{0, 'S'}}));
}

// The second read has the same button as the hold, so only y tells the click apart; the third adds
// R to the held L, and the fourth is back to L alone.
TEST_F(PlayerTest, ClickDuringHoldAddsItsButtonForOneRead) {
  Load("hold 500 50 L\nclick 500 60 L\nclick 500 70 R\nkey Z\n");
  player_->SetupEntered();
  EXPECT_EQ(Ends([&] { ChoiceLoop(20); }), EndReason::kScript);
  ASSERT_GE(reads_.size(), 4u);
  EXPECT_EQ(reads_[0].buttons, kLeftButtonBit);
  EXPECT_EQ(reads_[1].buttons, kLeftButtonBit);
  EXPECT_EQ(reads_[1].y, 60);
  EXPECT_EQ(reads_[2].buttons, kLeftButtonBit | kRightButtonBit);
  EXPECT_EQ(reads_[3].buttons, kLeftButtonBit);
}

TEST_F(PlayerTest, ScriptRunningOutAtSetupEndsTheRun) {
  Load("key P\n");
  player_->SetupEntered();
  EXPECT_EQ(Ends([&] { ChoiceLoop(100); }), EndReason::kScript);
  EXPECT_EQ(codes_, (Codes{{0, 'P'}}));
}

// No frame begins at setup, so the gate cannot open. The limit of 50 idle polls must end the loop
// long before its 1000 passes.
TEST_F(PlayerTest, FrameGateAtSetupStallsAfterTheIdleBound) {
  Load("at 5\nkey A\n");
  player_->SetupEntered();
  EXPECT_EQ(Ends([&] { ChoiceLoop(1000); }), EndReason::kStall);
  EXPECT_NE(ender_.message.find("no script line was delivered"), std::string::npos);
  EXPECT_LE(reads_.size(), 50u);
}

TEST_F(PlayerTest, HeldButtonBetweenPhasesStalls) {
  Load("hold 500 280 L\n");
  player_->SetupEntered();
  ChoiceLoop(1);  // the hold is delivered and seen
  player_->SetupLeft();
  EXPECT_EQ(Ends([&] { WaitForRelease(); }), EndReason::kStall);
  EXPECT_NE(ender_.message.find("script:1: hold 500 280 L"), std::string::npos);
}

TEST_F(PlayerTest, WaitingKeyReadTakesEventsUntilAKeyComes) {
  Load("release\nkey 7\n");
  player_->SetupEntered();
  EXPECT_EQ(ReadKeyCode(), '7');
}

// A click needs a pointer read to be seen, and a loop waiting inside ReadKeyCode makes none, so
// key 7 could never be reached.
TEST_F(PlayerTest, WaitingKeyReadStallsAtOnceWhenOnlyAPointerEventIsLeft) {
  Load("click 500 10\nkey 7\n");
  player_->SetupEntered();
  EXPECT_EQ(Ends([] { ReadKeyCode(); }), EndReason::kStall);
}

// Q shares the setup block with S, so neither the release wait nor frame 1 may take it; it comes
// once setup is entered again.
TEST_F(PlayerTest, SetupBlockLeftUnfinishedOpensAgainAtTheNextSetup) {
  Load("key S\nkey Q\n");
  player_->SetupEntered();
  ChoiceLoop(1);
  player_->SetupLeft();
  WaitForRelease();
  Frame(1);
  player_->FrameLoopEnded();
  EXPECT_EQ(codes_, (Codes{{0, 'S'}}));
  player_->SetupEntered();
  EXPECT_EQ(Ends([&] { ChoiceLoop(10); }), EndReason::kScript);
  EXPECT_EQ(codes_, (Codes{{0, 'S'}, {0, 'Q'}}));
}

// 200 frames are four times the limit of 50, yet an idle frame loop is not a stall.
TEST_F(PlayerTest, NoFrameLoopStallEvenWithEventsStuck) {
  Load("at 1\nhold 500 10 L\nkey A\n");
  TheMouseDriver().SetPresent(true);
  for (int64_t f = 1; f <= 200; ++f) {
    player_->FrameBegins(f);
    KeyAvailable();  // a frame that never reads the pointer never takes the hold
  }
  EXPECT_FALSE(ender_.reason.has_value());
}

// With no driver the click is passed over, where the same script stalls when one is present.
TEST_F(PlayerTest, WithoutADriverPointerEventsPassWithoutEffect) {
  Load("click 500 10\nkey 7\n");
  TheMouseDriver().SetPresent(false);
  player_->SetupEntered();
  EXPECT_EQ(ReadKeyCode(), '7');
  TheMouseDriver().SetPresent(true);
}

// A 0 also starts an extended key such as LEFT, but here no second code may follow it.
TEST_F(PlayerTest, LoneCodeZeroIsOneCode) {
  Load("code 0\nkey 1\n");
  player_->SetupEntered();
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), '1');
}

struct CaptureCase {
  const char* script;
  int64_t frame;  // the frame that has just begun
  bool may_come;  // a screenshot may be taken while its picture is on view
};

class CaptureMayComeTest : public PlayerTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureMayComeTest, DrawsEveryFrameAScreenshotCanStillTake) {
  const CaptureCase& c = GetParam();
  Load(c.script);
  // Jumps straight to the case's frame with no input read, so every event of the script is still
  // undelivered when the question is put.
  player_->FrameBegins(c.frame);
  EXPECT_EQ(player_->CaptureMayCome(c.frame), c.may_come) << c.script << " frame " << c.frame;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureMayComeTest,
    ::testing::Values(
        // Taken at frame 10's key test, of the page frame 9 drew.
        CaptureCase{"at 10\nscreenshot s.png\n", 8, false},
        CaptureCase{"at 10\nscreenshot s.png\n", 9, true},
        CaptureCase{"at 10\nscreenshot s.png\n", 10, true},
        CaptureCase{"at 10\nkey b\nscreenshot s.png\n", 40, true},  // still to come
        // A later block's gate bounds it: blocks open in order.
        CaptureCase{"at 5\nkey SPACE\nat 6\nkey b\nat 20\nscreenshot s.png\n", 18, false},
        CaptureCase{"at 5\nkey SPACE\nat 6\nkey b\nat 20\nscreenshot s.png\n", 19, true},
        // A setup screen draws its own page before it reads input.
        CaptureCase{"at 5\nkey SPACE\nsetup\nscreenshot s.png\nat 9\nscreenshot t.png\n", 8, false},
        CaptureCase{"screenshot s.png\nkey S\n", 1, false},
        CaptureCase{"at 5\nkey SPACE\n", 5, false}, CaptureCase{"", 1, false}));

}  // namespace
