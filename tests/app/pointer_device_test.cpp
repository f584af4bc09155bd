/*
 * Drives the pointer through the simulated mouse driver. Host calls change the driver, Read brings
 * its state into the pointer's fields, and the tests compare the two. Driver presence and cursor
 * visibility are set before CreatePointer, which does the reset.
 */
#include "ui/pointer_device.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "ui/setup_screen_layout.h"

namespace {

using PointerDeviceTest = ShellTest;

TEST_F(PointerDeviceTest, WithoutADriverThePointerIsInert) {
  TheMouseDriver().SetPresent(false);
  CreatePointer();
  TheMouseDriver().HostMoveTo(500, 100);
  TheMouseDriver().HostButtonDown(kLeftButtonBit | kRightButtonBit);
  // Taken after CreatePointer, so an equal value at the end shows SetXRange left the driver alone.
  const int16_t min_x = TheMouseDriver().MinX();
  Pointer().Show();
  Pointer().SetXRange(100, 200);
  Pointer().SetPosition(150, 20);
  Pointer().Read();
  EXPECT_EQ(PointerFields().X, 0);
  EXPECT_EQ(PointerFields().Y, 0);
  EXPECT_EQ(PointerFields().LeftButton, 0);
  EXPECT_EQ(PointerFields().RightButton, 0);
  EXPECT_EQ(backend_.pointer_reads, 0);  // no driver call after the reset
  EXPECT_EQ(TheMouseDriver().MinX(), min_x);
}

TEST_F(PointerDeviceTest, ButtonFieldsFollowTheDriverBits) {
  struct Case {
    uint16_t bits;
    uint8_t left, right;
  };
  // The right field adds 1 for the right button and 2 for the middle one, so both together give 3.
  const Case cases[] = {{0, 0, 0},
                        {kLeftButtonBit, 1, 0},
                        {kRightButtonBit, 0, 1},
                        {kMiddleButtonBit, 0, 2},  // the middle button alone counts as pressed
                        {kLeftButtonBit | kMiddleButtonBit, 1, 2},
                        {kRightButtonBit | kMiddleButtonBit, 0, 3}};
  CreatePointer();
  for (const Case& c : cases) {
    TheMouseDriver().HostButtonDown(c.bits);
    Pointer().Read();
    EXPECT_EQ(PointerFields().LeftButton, c.left) << c.bits;
    EXPECT_EQ(PointerFields().RightButton, c.right) << c.bits;
    TheMouseDriver().HostAllButtonsUp();
    Pointer().Read();
  }
}

TEST_F(PointerDeviceTest, XRangeOfThePanelHoldsEveryRead) {
  CreatePointer();
  Pointer().SetXRange(kPointerMinX, kPointerMaxX);
  // Both int16_t extremes, and the values next to each edge of the range.
  for (int x : {-32768, -1, 0, 479, 480, 560, 640, 641, 32767}) {
    TheMouseDriver().HostMoveTo(x, 100);
    Pointer().Read();
    EXPECT_GE(PointerFields().X, 480) << x;
    EXPECT_LE(PointerFields().X, 640) << x;
  }
  // The range also holds a position the program sets: 0 reads back as 480.
  Pointer().SetPosition(0, 100);
  Pointer().Read();
  EXPECT_EQ(PointerFields().X, 480);
}

TEST_F(PointerDeviceTest, CursorIsHiddenAfterTheResetUntilShown) {
  // Shown beforehand, so that finding it hidden proves the reset did it.
  TheMouseDriver().ShowCursor();
  CreatePointer();
  EXPECT_FALSE(TheMouseDriver().CursorVisible());
  Pointer().Show();
  EXPECT_TRUE(TheMouseDriver().CursorVisible());
  Pointer().Hide();
  EXPECT_FALSE(TheMouseDriver().CursorVisible());
}

}  // namespace
