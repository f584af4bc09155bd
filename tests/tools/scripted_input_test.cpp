// The scripted input in front of a person's backend (a page's): the script's keys reach
// the program first, the person is held off while it plays and has the program after.

#include "harness/scripted_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

// A person's backend: says what it was told, and counts its own input work.
class PersonBackend : public Backend {
 public:
  bool OpenDisplay() override { return true; }
  void CloseDisplay() override {}
  void BeforeKeyTest() override { ++own_calls; }
  void WaitForKey() override {
    ++own_waits;
    Keys().PushCode('x');  // the person types
  }
  void BeforePointerRead() override { ++own_calls; }
  uint32_t ClockTicks() override { return 0; }
  bool RetraceBit() override { return false; }
  void SetPersonInput(bool on) override { person = on; }
  void SetScriptPlays(bool on) override { told.push_back(on); }

  int own_calls = 0;
  int own_waits = 0;
  bool person = true;
  std::vector<bool> told;  // each SetScriptPlays
};

class ScriptedInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
  }
  void TearDown() override {
    InstallBackend(nullptr);
    Keys().Clear();
  }
  void Play(const std::string& text) {
    std::istringstream in(text);
    ScriptError error;
    ASSERT_TRUE(ParseScript(in, script_, error)) << error.message;
    player_ = std::make_unique<ScriptPlayer>(script_, ender_);
    ScriptedInput::Hooks hooks;
    hooks.handed_over = [this](const std::string& why) { handed_over_.push_back(why); };
    input_ = std::make_unique<ScriptedInput>(person_, *player_, std::move(hooks));
    InstallBackend(input_.get());
  }

  PersonBackend person_;
  Script script_;
  HandOverEnder ender_;
  std::unique_ptr<ScriptPlayer> player_;
  std::unique_ptr<ScriptedInput> input_;
  std::vector<std::string> handed_over_;
};

TEST_F(ScriptedInputTest, TheScriptsKeysComeFirstThenThePersonHasTheProgram) {
  Play("type ab\n");
  input_->SetupScreenEntered();
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_TRUE(input_->Plays());
  EXPECT_EQ(person_.told, std::vector<bool>{true});
  EXPECT_EQ(ReadKeyCode(), 'b');
  // The last key read: handed over, once, with nothing gone wrong.
  EXPECT_FALSE(input_->Plays());
  EXPECT_EQ(handed_over_, std::vector<std::string>{""});
  EXPECT_EQ(person_.own_waits, 0);
  EXPECT_EQ(ReadKeyCode(), 'x');
  EXPECT_EQ(person_.told, (std::vector<bool>{true, false}));
  EXPECT_EQ(person_.own_waits, 1);
}

TEST_F(ScriptedInputTest, AStallHandsOverWithWhy) {
  // The frame loop never begins, so the frame's key is never given.
  Play("at 5\nkey SPACE\n");
  input_->SetupScreenEntered();
  EXPECT_EQ(ReadKeyCode(), 'x');  // the script cannot give a key here: the person can
  ASSERT_EQ(handed_over_.size(), 1u);
  EXPECT_NE(handed_over_[0].find("stall"), std::string::npos) << handed_over_[0];
}

// A page replaying a session has an empty script in front of it: the player in front holds
// the person off, and the script, with nothing to give, must never let the person back in.
TEST_F(ScriptedInputTest, AScriptWithNothingToGiveLeavesThePersonAsTheyAre) {
  Play("");
  EXPECT_FALSE(input_->Plays());
  person_.SetPersonInput(false);  // as a session player in front does
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(KeyAvailable());
    MouseReadState();
  }
  EXPECT_EQ(ReadKeyCode(), 'x');
  EXPECT_TRUE(person_.told.empty());
  EXPECT_FALSE(person_.person);
  EXPECT_TRUE(handed_over_.empty());
}

// Without a hand-over the script plays to the end of the run: its end is its ender's.
TEST(ScriptedInput, WithoutAHandOverTheScriptPlaysToTheEnd) {
  Keys().Clear();
  std::istringstream in("key S\n");
  Script script;
  ScriptError error;
  ASSERT_TRUE(ParseScript(in, script, error));
  struct Ender : RunEnder {
    [[noreturn]] void EndRun(EndReason, const std::string&) override { throw ProgramExit{0}; }
  } ender;
  ScriptPlayer player(script, ender);
  PersonBackend person;
  int calls = 0;
  ScriptedInput input(person, player, {[&calls] { ++calls; }, {}});
  InstallBackend(&input);
  input.SetupScreenEntered();
  EXPECT_EQ(ReadKeyCode(), 'S');
  EXPECT_TRUE(input.Plays());
  EXPECT_FALSE(KeyAvailable());
  EXPECT_TRUE(input.Plays());
  EXPECT_EQ(person.own_waits, 0);
  EXPECT_THROW(ReadKeyCode(), ProgramExit);  // the script ran out at a setup screen
  EXPECT_EQ(person.own_waits, 0);
  EXPECT_EQ(calls, 5);  // every input call: wait, read, test (two), wait
  InstallBackend(nullptr);
  Keys().Clear();
}

}  // namespace
