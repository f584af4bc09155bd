/*
 * Drives the mouse driver from both sides: the Host calls play the real mouse, while Reset, the
 * range calls, SetPosition and Read are what a program would use. Each test starts with its own
 * driver that has just been reset, which means a hidden cursor. Moves pass through the limits
 * before Read reports them, and button presses are remembered until a read has seen them.
 */
#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

namespace {

class MouseDriverTest : public ::testing::Test {
 protected:
  // A driver that is present answers -1; a fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(driver_.Reset(), -1); }
  MouseDriver driver_;
};

TEST_F(MouseDriverTest, ResetHidesTheCursorAndShowHideCount) {
  driver_.ShowCursor();
  EXPECT_TRUE(driver_.CursorVisible());
  driver_.HideCursor();
  driver_.HideCursor();
  driver_.ShowCursor();
  EXPECT_FALSE(driver_.CursorVisible());  // two hides need two shows
  driver_.ShowCursor();
  EXPECT_TRUE(driver_.CursorVisible());
  driver_.ShowCursor();  // a show on a visible cursor is not saved up
  driver_.HideCursor();
  // Had the extra show been counted, one hide would leave the cursor visible.
  EXPECT_FALSE(driver_.CursorVisible());
  // Shows the cursor again so that the following Reset has something to hide.
  driver_.ShowCursor();
  EXPECT_EQ(driver_.Reset(), -1);
  EXPECT_FALSE(driver_.CursorVisible());
}

TEST_F(MouseDriverTest, AbsentDriverDoesNotAnswerTheReset) {
  driver_.SetPresent(false);
  EXPECT_NE(driver_.Reset(), -1);
  driver_.ShowCursor();
  EXPECT_FALSE(driver_.CursorVisible());
}

TEST_F(MouseDriverTest, LimitsClampThePosition) {
  driver_.SetXRange(480, 640);
  driver_.SetYRange(0, 350);
  struct Case {
    int x, y, want_x, want_y;
  };
  // Both ends of a range are allowed positions, so 640,350 stays as it is. Each axis is clamped
  // separately: 100000,9 becomes 640,9.
  const Case cases[] = {{0, 0, 480, 0},      {-5000, -5000, 480, 0}, {700, 400, 640, 350},
                        {100000, 9, 640, 9}, {500, 200, 500, 200},   {640, 350, 640, 350}};
  for (const Case& c : cases) {
    driver_.HostMoveTo(c.x, c.y);
    const MouseState s = driver_.Read();
    EXPECT_EQ(s.x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(s.y, c.want_y) << c.x << "," << c.y;
  }
  // Positions set by the program are clamped like the host's moves.
  driver_.SetPosition(10, 1000);
  EXPECT_EQ(driver_.Read().x, 480);
  EXPECT_EQ(driver_.Read().y, 350);
}

TEST_F(MouseDriverTest, NewLimitsPullInTheCurrentPosition) {
  driver_.HostMoveTo(100, 300);
  driver_.SetXRange(480, 640);
  driver_.SetYRange(0, 200);
  // No move follows the new limits; the range calls themselves take 100 up to 480 and 300 down to
  // 200.
  EXPECT_EQ(driver_.X(), 480);
  EXPECT_EQ(driver_.Y(), 200);
}

TEST_F(MouseDriverTest, ReversedRangesAreSwapped) {
  driver_.SetXRange(640, 480);
  driver_.SetYRange(350, 0);
  EXPECT_EQ(driver_.MinX(), 480);
  EXPECT_EQ(driver_.MaxX(), 640);
  EXPECT_EQ(driver_.MinY(), 0);
  EXPECT_EQ(driver_.MaxY(), 350);
}

TEST_F(MouseDriverTest, ShortClickIsSeenByExactlyOneRead) {
  driver_.HostButtonDown(kLeftButtonBit);
  driver_.HostButtonUp(kLeftButtonBit);
  // Press and release both came before this read, so it reports the remembered press; the next
  // read finds nothing held.
  EXPECT_EQ(driver_.Read().buttons, kLeftButtonBit);
  EXPECT_EQ(driver_.Read().buttons, 0);
}

TEST_F(MouseDriverTest, HeldButtonIsSeenUntilReleased) {
  driver_.HostButtonDown(kRightButtonBit);
  EXPECT_EQ(driver_.Read().buttons, kRightButtonBit);
  // The first read used up the remembered press, so this one depends on the button still being
  // down.
  EXPECT_EQ(driver_.Read().buttons, kRightButtonBit);
  driver_.HostButtonUp(kRightButtonBit);
  EXPECT_EQ(driver_.Read().buttons, 0);
}

TEST_F(MouseDriverTest, MiddleButtonIsBitTwo) {
  driver_.HostButtonDown(kMiddleButtonBit);
  EXPECT_EQ(driver_.Read().buttons, 4);
  driver_.HostAllButtonsUp();
  EXPECT_EQ(driver_.Read().buttons, 0);  // its press was already seen, nothing stays latched
}

}  // namespace
