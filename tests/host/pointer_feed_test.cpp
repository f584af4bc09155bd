/*
 * Checks how mouse buttons pass through PointerFeed into the MouseDriver that the program reads.
 * The feed is told whether the program is reading the pointer or waiting for a key, and when focus
 * comes and goes, and from that decides which presses the driver gets to show.
 */
#include "platform/host/pointer_feed.h"

#include <gtest/gtest.h>

namespace {

class PointerFeedTest : public ::testing::Test {
 protected:
  MouseDriver driver_;
  PointerFeed feed_;
};

TEST_F(PointerFeedTest, AQuickClickBetweenTwoReadsIsReadOnce) {
  feed_.ProgramReadsPointer();
  feed_.Press(driver_, kLeftButtonBit, 0);
  feed_.Release(driver_, kLeftButtonBit);
  // The press outlives its release until one read has seen it; the second read then finds the
  // button up.
  EXPECT_EQ(driver_.Read().buttons, kLeftButtonBit);
  EXPECT_EQ(driver_.Read().buttons, 0);
}

TEST_F(PointerFeedTest, AClickWhileTheProgramWaitsForAKeyNeverActs) {
  feed_.ProgramReadsPointer();
  feed_.Press(driver_, kLeftButtonBit, 0);  // made before the wait, not yet read
  feed_.ProgramWaitsForKey(driver_);
  feed_.Release(driver_, kLeftButtonBit);
  feed_.Press(driver_, kRightButtonBit, 1);  // made during the wait
  feed_.Release(driver_, kRightButtonBit);
  feed_.ProgramReadsPointer();
  EXPECT_EQ(driver_.Read().buttons, 0);
}

TEST_F(PointerFeedTest, AButtonHeldThroughTheWaitShowsAsHeld) {
  feed_.ProgramWaitsForKey(driver_);
  feed_.Press(driver_, kLeftButtonBit, 0);
  feed_.ProgramReadsPointer();
  EXPECT_EQ(driver_.Read().buttons, kLeftButtonBit);  // the buttons as they are now
}

TEST_F(PointerFeedTest, ThePressThatGivesTheFocusIsNotDelivered) {
  feed_.FocusGained(1'000'000'000);
  EXPECT_FALSE(feed_.Press(driver_, kLeftButtonBit, 1'010'000'000));
  // The release of a swallowed press arrives as well and must leave no trace.
  feed_.Release(driver_, kLeftButtonBit);
  EXPECT_EQ(driver_.Read().buttons, 0);
  // The next press is meant for the program.
  EXPECT_TRUE(feed_.Press(driver_, kLeftButtonBit, 1'020'000'000));
  EXPECT_EQ(driver_.Read().buttons, kLeftButtonBit);
}

TEST_F(PointerFeedTest, AClickLongAfterTheFocusCameIsDelivered) {
  feed_.FocusGained(0);
  // The limit itself is already outside the window in which a press is swallowed.
  EXPECT_TRUE(feed_.Press(driver_, kLeftButtonBit, PointerFeed::kFocusClickNs));
}

TEST_F(PointerFeedTest, LosingTheFocusReleasesEveryButton) {
  feed_.Press(driver_, kLeftButtonBit | kRightButtonBit, 0);
  // Uses up the unread press, so the last read shows only whether the buttons are still held.
  driver_.Read();
  feed_.FocusLost(driver_);
  EXPECT_EQ(driver_.Read().buttons, 0);
}

}  // namespace
