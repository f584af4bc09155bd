/*
 * Starts graphics, reads the error code and skips pictures through free functions, with a headless
 * backend in place of real hardware. The installed backend, the error code and the screen are not
 * owned by a test, so the fixture prepares them before each of its tests and withdraws the backend
 * afterwards.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend_);
    // Reading the code resets it, so a failure left by an earlier test cannot show up in this one.
    LastError();
  }
  void TearDown() override {
    // Closing comes first, while a backend is still installed; the pointer is then withdrawn
    // because backend_ is destroyed with the fixture.
    CloseGraphics();
    InstallBackend(nullptr);
  }
  HeadlessBackend backend_;
};

TEST_F(DisplayTest, FailedRegistrationIsReportedOnceByLastError) {
  backend_.SetDriverAvailable(false);
  EXPECT_LT(RegisterDriver(), 0);
  EXPECT_EQ(LastError(), kGraphicsNotDetected);
  EXPECT_EQ(LastError(), kGraphicsOk);  // reading the code resets it
}

TEST_F(DisplayTest, MissingDisplayFailsToStart) {
  backend_.SetDisplayAvailable(false);
  int16_t driver = 0, mode = 0;
  StartGraphics(driver, mode, "");
  EXPECT_EQ(LastError(), kGraphicsNotDetected);
}

TEST_F(DisplayTest, StartAndModeGiveTwoBlackPagesInWhite) {
  int16_t driver = 0, mode = 0;
  ASSERT_EQ(RegisterDriver(), 0);
  StartGraphics(driver, mode, "");
  ASSERT_EQ(LastError(), kGraphicsOk);
  // Colour, draw page and one pixel are changed first, so the checks after SetMode cannot pass on
  // values that were there anyway.
  Screen().SetColour(3);
  Screen().SetDrawPage(1);
  Screen().PutPixel(1, 1);
  SetMode(1);
  EXPECT_EQ(Screen().Colour(), 15);
  EXPECT_EQ(Screen().DrawPage(), 0);
  EXPECT_EQ(Screen().ShownPage(), 0);
  EXPECT_EQ(Screen().Pixel(1, 1, 1), 0);
}

TEST_F(DisplayTest, PictureNobodyWantsIsLeftOutUntilThePageIsShown) {
  Screen().Reset();
  BeginPicture();  // no question asked: every picture is drawn
  EXPECT_FALSE(PictureSkipped());
  bool wanted = false;
  // The query captures wanted by reference, so the later assignment changes its answer.
  backend_.SetPictureQuery([&wanted] { return wanted; });
  SetDrawPage(1);
  BeginPicture();
  EXPECT_TRUE(PictureSkipped());
  DrawLine(0, 0, 10, 0);
  EXPECT_EQ(Screen().Pixel(1, 5, 0), 0);
  ShowPage(1);  // ends the picture
  EXPECT_FALSE(PictureSkipped());
  DrawLine(0, 0, 10, 0);
  EXPECT_EQ(Screen().Pixel(1, 5, 0), 15);
  wanted = true;
  BeginPicture();
  EXPECT_FALSE(PictureSkipped());
}

TEST(ErrorText, KnownCodesHaveTheirTexts) {
  EXPECT_EQ(ErrorText(-2), "Graphics hardware not detected");
  EXPECT_EQ(ErrorText(-5), "Not enough memory to load driver");
  EXPECT_EQ(ErrorText(-10), "Invalid graphics mode for selected driver");
  EXPECT_FALSE(ErrorText(-99).empty());
}

}  // namespace
