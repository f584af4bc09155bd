// A person's clicks through a host (window or page) into the real setup screen: a click made
// while the value editor is open never acts later, a quick click still counts, and the
// click that gives the window the focus is not delivered.

#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "sim/world.h"
#include "tests/host/fake_host.h"
#include "ui/pointer_device.h"
#include "ui/setup_screen.h"

namespace {

constexpr int kRowOneY = 10, kRowTwoY = 40, kExitY = 290, kX = 560;

class PersonInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&host_);
    host_.OpenDisplay();
    Keys().Clear();
    TheMouseDriver().SetPresent(true);
    TheMouseDriver().HostAllButtonsUp();
    SetDefaults(TheWorld);
    Screen().Reset();
    CreatePointer();
    Pointer().SetXRange(480, 640);
    Pointer().SetYRange(0, 350);
    Pointer().SetPosition(560, 170);
    MarkHeap(TheWorld.HeapMark);
  }
  void TearDown() override {
    ReleaseHeap(TheWorld.HeapMark);
    InstallBackend(nullptr);
    Keys().Clear();
    TheMouseDriver().HostAllButtonsUp();
  }
  void Then(std::function<void(FakeHost&)> step) { host_.steps.push_back(std::move(step)); }

  // True when the setup screen returned; false when it still waited as the steps ran out.
  bool RunSetup() {
    try {
      int32_t page = 0;
      SetupScreen(TheWorld, page);
      return true;
    } catch (const StepsRanOut&) {
      return false;
    }
  }

  FakeHost host_;
};

TEST_F(PersonInputTest, AQuickClickOnExitBetweenTwoReadsQuits) {
  Then([](FakeHost& h) { h.Click(kX, kExitY); });
  ASSERT_TRUE(RunSetup());
  EXPECT_TRUE(TheWorld.QuitRequested);
}

TEST_F(PersonInputTest, AClickMadeWhileEditingNeverActsLater) {
  struct Case {
    const char* name;
    int second_click_y;
    HostKey ends_edit;
  };
  const Case cases[] = {
      {"EXIT clicked, then ESC", kExitY, HostKey::kEscape},
      {"double-click on the row, then Enter", kRowOneY, HostKey::kReturn},
      {"another row clicked, then ESC", kRowTwoY, HostKey::kEscape},
  };
  for (const Case& c : cases) {
    TheWorld.QuitRequested = false;
    host_.steps.clear();
    Then([](FakeHost& h) { h.Click(kX, kRowOneY); });  // opens the editor
    Then([&c](FakeHost& h) {
      ASSERT_TRUE(h.in_key_wait) << c.name;
      h.Click(kX, c.second_click_y);
    });
    Then([&c](FakeHost& h) { h.Key(c.ends_edit); });
    Then([](FakeHost&) {});
    EXPECT_FALSE(RunSetup()) << c.name;
    EXPECT_FALSE(TheWorld.QuitRequested) << c.name;
    EXPECT_FALSE(host_.in_key_wait) << c.name << ": an editor opened by itself";
    host_.in_key_wait = false;
  }
}

TEST_F(PersonInputTest, TheClickThatGivesTheFocusIsNotDelivered) {
  Then([](FakeHost& h) {
    h.OnFocus(true);
    h.Click(kX, kExitY);
  });
  Then([](FakeHost&) {});
  EXPECT_FALSE(RunSetup());
  EXPECT_FALSE(TheWorld.QuitRequested);
  // Once the window has the focus, a click on EXIT is meant.
  Then([](FakeHost& h) { h.Click(kX, kExitY); });
  EXPECT_TRUE(RunSetup());
  EXPECT_TRUE(TheWorld.QuitRequested);
}

}  // namespace
