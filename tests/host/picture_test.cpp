#include "platform/host/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/palette.h"

namespace {

TEST(LetterboxRect, KeepsTheFourToThreePictureCentred) {
  struct Case {
    int w, h;
    PictureRect rect;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {800, 1000, {0, 200, 800, 600}},     // bars above and below
      {641, 480, {0, 0, 640, 480}},        // the odd pixel stays black
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 1, 1}},  // a window being created
  };
  for (const Case& c : cases) {
    const PictureRect r = LetterboxRect(c.w, c.h);
    EXPECT_EQ(r.x, c.rect.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.rect.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.rect.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.rect.h) << c.w << "x" << c.h;
  }
}

TEST(WindowToPage, MapsThroughThePicturesLetterboxAndAspect) {
  struct Case {
    const char* name;
    int wx, wy, ww, wh, ow, oh;
    int x, y;
  };
  const Case cases[] = {
      {"top-left", 0, 0, 640, 480, 640, 480, 0, 0},
      {"bottom-right", 639, 479, 640, 480, 640, 480, 639, 349},
      {"centre", 320, 240, 640, 480, 640, 480, 320, 175},
      {"doubled window", 1279, 959, 1280, 960, 1280, 960, 639, 349},
      {"doubled centre", 640, 480, 1280, 960, 1280, 960, 320, 175},
      {"start of the picture past the bar", 240, 0, 1920, 1080, 1920, 1080, 0, 0},
      {"in the left bar", 100, 540, 1920, 1080, 1920, 1080, -62, 175},
      {"in the right bar", 1800, 540, 1920, 1080, 1920, 1080, 693, 175},
      {"below the picture", 400, 900, 800, 1000, 800, 1000, 320, 408},
      {"high-DPI: twice the pixels", 320, 240, 640, 480, 1280, 960, 320, 175},
      {"high-DPI bottom-right", 639, 479, 640, 480, 1280, 960, 639, 349},
  };
  for (const Case& c : cases) {
    const PagePoint p = WindowToPage(c.wx, c.wy, c.ww, c.wh, c.ow, c.oh);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
}

TEST(OnPicture, TheBarsAreNotThePicture) {
  EXPECT_FALSE(OnPicture(239, 500, 1920, 1080, 1920, 1080));
  EXPECT_TRUE(OnPicture(240, 500, 1920, 1080, 1920, 1080));
  EXPECT_TRUE(OnPicture(1679, 500, 1920, 1080, 1920, 1080));
  EXPECT_FALSE(OnPicture(1680, 500, 1920, 1080, 1920, 1080));
}

uint32_t Argb(int colour) {
  const Rgb& c = kPalette[static_cast<size_t>(colour)];
  return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

class ComposePictureTest : public ::testing::Test {
 protected:
  ComposePictureTest() : page_(), out_(kScreenWidth * kScreenHeight) {
    for (size_t i = 0; i < page_.size(); ++i) page_[i] = static_cast<uint8_t>(i % 16);
  }
  uint32_t At(int x, int y) const { return out_[static_cast<size_t>(y) * kScreenWidth + x]; }
  PagePixels page_;
  std::vector<uint32_t> out_;
};

TEST_F(ComposePictureTest, ExpandsEveryPixelThroughThePalette) {
  ComposePicture(page_, false, 100, 100, out_.data());
  for (size_t i = 0; i < page_.size(); ++i) ASSERT_EQ(out_[i], Argb(page_[i])) << i;
}

TEST_F(ComposePictureTest, DrawsTheArrowWithItsTipAtThePointer) {
  ComposePicture(page_, true, 100, 50, out_.data());
  EXPECT_EQ(At(100, 50), Argb(0));                               // outline at the tip
  EXPECT_EQ(At(101, 53), Argb(15));                              // white body
  EXPECT_EQ(At(99, 50), Argb(page_[50 * kScreenWidth + 99]));    // left of the tip
  EXPECT_EQ(At(100, 49), Argb(page_[49 * kScreenWidth + 100]));  // above the tip
  EXPECT_EQ(At(110, 50), Argb(page_[50 * kScreenWidth + 110]));  // right of the narrow top
}

TEST_F(ComposePictureTest, ClipsTheArrowAtEveryEdge) {
  // The driver's inclusive maximum lets X reach 640, one past the last column.
  const int corners[][2] = {{640, 350}, {639, 349}, {-5, -5}, {635, 340}, {-20, 400}};
  // A write past the picture would fail the sanitizer build.
  for (const auto& c : corners) ComposePicture(page_, true, c[0], c[1], out_.data());
  ComposePicture(page_, true, 639, 349, out_.data());
  EXPECT_EQ(At(639, 349), Argb(0));
  ComposePicture(page_, true, 640, 100, out_.data());
  for (int y = 100; y < 100 + kArrowHeight; ++y)
    EXPECT_EQ(At(639, y), Argb(page_[static_cast<size_t>(y) * kScreenWidth + 639]));
}

// Frames as a window presents them: a few small places of the page changed (a creature, a
// number, single pixels at the edges of lines), the arrow moved, hidden or shown, at the
// picture's edges too. Composed again each time, the picture is what a whole composition
// of the new page gives.
TEST_F(ComposePictureTest, ComposingOnlyWhatChangedGivesTheWholeComposition) {
  std::mt19937 random(27);
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  PictureComposer composer;
  std::vector<uint32_t> whole(out_.size());
  bool visible = true;
  int x = 100, y = 50;
  for (int frame = 0; frame < 300; ++frame) {
    for (int c = pick(4); c > 0; --c) {
      const int x0 = frame % 5 == 0 ? (c % 2) * (kScreenWidth - 1) : pick(kScreenWidth);
      const int y0 = pick(kScreenHeight);
      const int x1 = std::min(kScreenWidth, x0 + 1 + pick(40));
      const int y1 = std::min(kScreenHeight, y0 + 1 + pick(12));
      const auto colour = static_cast<uint8_t>(pick(16));
      for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
          page_[static_cast<size_t>(py) * kScreenWidth + px] = colour;
    }
    switch (pick(5)) {
      case 0:
        visible = !visible;
        break;
      case 1:
        x = pick(kScreenWidth + 30) - 15;
        y = pick(kScreenHeight + 30) - 15;
        break;
      case 2:
        x += pick(5) - 2;
        y += pick(5) - 2;
        break;
      default:
        break;
    }
    composer.Compose(page_, visible, x, y, out_.data());
    ComposePicture(page_, visible, x, y, whole.data());
    ASSERT_EQ(out_, whole) << "frame " << frame;
  }
  // Into other pixels, everything is composed.
  std::vector<uint32_t> other(out_.size());
  composer.Compose(page_, visible, x, y, other.data());
  EXPECT_EQ(other, whole);
}

}  // namespace

namespace {

TEST(OpeningWindowSize, TheLargestWholeMultipleOrAFittingFourToThree) {
  struct Case {
    int usable_w, usable_h;
    WindowSize size;
  };
  const Case cases[] = {
      {1920, 1080, {1280, 960}},  // 1440 x 1080 would leave no room for the frame
      {1280, 1024, {1280, 960}}, {1280, 1000, {640, 480}},
      {800, 600, {640, 480}},    {600, 400, {448, 336}},  // smaller than the picture: fitted, 4:3
      {320, 240, {234, 176}},    {0, 0, {640, 480}},      // unknown
  };
  for (const Case& c : cases) {
    const WindowSize s = OpeningWindowSize(c.usable_w, c.usable_h);
    EXPECT_EQ(s.w, c.size.w) << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(s.h, c.size.h) << c.usable_w << "x" << c.usable_h;
  }
}

}  // namespace
