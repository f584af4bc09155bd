/*
 * Checks sharp scaling of a kScreenWidth by kScreenHeight picture to targets of other sizes.
 * SharpPrescale, which picks the whole enlargement factors, is tested on numbers alone, and
 * SharpScale is judged by the pixels it makes from pictures the fixture fills. SharpScale then
 * serves as the yardstick for SharpScaler, an object kept from call to call: its first Scale
 * passes false, later ones pass true with the same output buffer, and that buffer must end equal
 * to a scaling from scratch.
 */
#include "platform/sdl/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/framebuffer.h"

namespace {

TEST(SharpPrescale, EnlargesByTheWholeFactorsJustAboveTheTarget) {
  struct Case {
    PictureRect rect;
    int x, y;
  };
  // Each factor is the smallest whole number that brings the picture up to the target, with 1 as
  // the floor. An exact fit is not raised: 1280 is 2 x 640 and gives 2, while 1440 lies past 1280
  // and gives 3.
  const Case cases[] = {
      {{0, 0, 640, 480}, 1, 2},    // 350 lines shown on 480: doubled, then shrunk
      {{0, 0, 1280, 960}, 2, 3},   // 700 < 960 <= 1050
      {{0, 0, 1440, 1080}, 3, 4},  // 1280 < 1440 <= 1920, 1050 < 1080 <= 1400
      {{0, 0, 320, 240}, 1, 1},    // smaller than the page: no enlargement
  };
  for (const Case& c : cases) {
    const Prescale p = SharpPrescale(c.rect);
    EXPECT_EQ(p.x, c.x) << c.rect.w << "x" << c.rect.h;
    EXPECT_EQ(p.y, c.y) << c.rect.w << "x" << c.rect.h;
  }
}

class SharpScaleTest : public ::testing::Test {
 protected:
  SharpScaleTest() : picture_(kScreenWidth * kScreenHeight) {}
  // A plain function pointer is enough because the fills are lambdas without captures; one that
  // captures would not convert.
  void Fill(uint32_t (*colour)(int x, int y)) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        picture_[static_cast<size_t>(y) * kScreenWidth + x] = colour(x, y);
  }
  std::vector<uint32_t> picture_;
};

TEST_F(SharpScaleTest, WholeFactorsAreExactCopies) {
  // Neighbours differ by 977 across and 131 down, so a copy shifted by one pixel shows. The
  // largest sum, 639 x 977 + 349 x 131 = 670022, stays below 2^24 and leaves the top byte alone.
  Fill([](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 977 + y * 131); });
  const int w = 2 * kScreenWidth, h = 3 * kScreenHeight;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  SharpScale(picture_.data(), w, h, out.data(), w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * w + x],
                picture_[static_cast<size_t>(y / 3) * kScreenWidth + x / 2])
          << x << "," << y;
}

// The point of sharp scaling: an edge stays an edge, with at most one softened line,
// where plain smooth scaling would smear it over several.
TEST_F(SharpScaleTest, AnEdgeBlursIntoAtMostOneLine) {
  Fill([](int, int y) { return y < 175 ? 0xFF000000u : 0xFFFFFFFFu; });
  for (int h : {480, 600, 960, 1080, 1440}) {
    const int w = h * 4 / 3;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    SharpScale(picture_.data(), w, h, out.data(), w);
    int softened = 0;
    uint32_t previous = 0;
    for (int y = 0; y < h; ++y) {
      // The picture is grey throughout, so the lowest byte of one column in the middle speaks for
      // the whole row.
      const uint32_t v = out[static_cast<size_t>(y) * w + w / 2] & 0xFF;
      EXPECT_GE(v, previous) << h << ": rows go from black to white";
      if (v != 0 && v != 0xFF) ++softened;
      previous = v;
    }
    EXPECT_EQ(out[0] & 0xFFFFFF, 0u) << h;
    EXPECT_EQ(out.back() & 0xFFFFFF, 0xFFFFFFu) << h;
    EXPECT_LE(softened, 1) << h;
  }
}

TEST_F(SharpScaleTest, WritesOnlyTheRectangleItIsGiven) {
  Fill([](int, int) { return 0xFF555555u; });
  const int w = 733, h = 401, pitch = 800;
  constexpr uint32_t kUntouched = 0x12345678u;
  // One spare row below and 67 spare pixels to the right of each row (800 - 733) would show a
  // write outside the rectangle.
  std::vector<uint32_t> out(static_cast<size_t>(pitch) * (h + 1), kUntouched);
  SharpScale(picture_.data(), w, h, out.data(), pitch);
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x < pitch; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * pitch + x] == kUntouched, x >= w || y >= h)
          << x << "," << y;
}

}  // namespace

namespace {

// Shown again after a change, the kept output must equal a fresh scaling of the new picture.
TEST(SharpScaler, RescalingAChangedPictureMatchesAFreshScaling) {
  std::vector<uint32_t> first(kScreenWidth * kScreenHeight, 0xFF000000u);
  std::vector<uint32_t> second = first;
  for (int x = 0; x < kScreenWidth; ++x) {
    second[static_cast<size_t>(100) * kScreenWidth + x] = 0xFFFFFFFFu;  // one new line
    second[static_cast<size_t>(349) * kScreenWidth + x] = 0xFF55FF55u;  // and the last
  }
  for (int h : {480, 1000}) {
    const int w = h * 4 / 3;
    std::vector<uint32_t> kept(static_cast<size_t>(w) * h), fresh = kept;
    SharpScaler scaler;
    // False, since kept holds no earlier result yet; the later calls pass true because it then
    // holds this scaler's own last output.
    scaler.Scale(first.data(), w, h, kept.data(), w, false);
    scaler.Scale(second.data(), w, h, kept.data(), w, true);
    SharpScale(second.data(), w, h, fresh.data(), w);
    EXPECT_EQ(kept, fresh) << h;
    scaler.Scale(first.data(), w, h, kept.data(), w, true);  // and back again
    SharpScale(first.data(), w, h, fresh.data(), w);
    EXPECT_EQ(kept, fresh) << h;
  }
}

// Pictures that change in small places, as frames do (a creature moved, a number changed,
// single pixels at the edges): after each, the kept output is a fresh scaling of the new
// picture, and the rows reported written hold every row that changed.
TEST(SharpScaler, RescalingSmallChangesMatchesAFreshScalingAndSaysWhichRowsItWrote) {
  // The seed is fixed and mt19937's sequence is set by the standard, so a failing step can be
  // repeated.
  std::mt19937 random(27);
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{1280, 960}, Size{733, 401}, Size{320, 240}, Size{1440, 1080}}) {
    const int w = size.w, h = size.h;
    std::vector<uint32_t> picture(kScreenWidth * kScreenHeight, 0xFF000000u);
    std::vector<uint32_t> kept(static_cast<size_t>(w) * h), fresh = kept;
    SharpScaler scaler;
    scaler.Scale(picture.data(), w, h, kept.data(), w, false);
    for (int step = 0; step < 40; ++step) {
      const int changes = pick(4);
      for (int c = 0; c < changes; ++c) {
        // Every fifth step goes to the first and last columns, every seventh to the first and last
        // rows; steps 0 and 35 do both and hit opposite corners, where sampling runs out of
        // neighbours.
        const int x0 = step % 5 == 0 ? (c % 2) * (kScreenWidth - 1) : pick(kScreenWidth);
        const int y0 = step % 7 == 0 ? (c % 2) * (kScreenHeight - 1) : pick(kScreenHeight);
        const int x1 = std::min(kScreenWidth, x0 + 1 + pick(12));
        const int y1 = std::min(kScreenHeight, y0 + 1 + pick(12));
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(random() & 0xFFFFFFu);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) picture[static_cast<size_t>(y) * kScreenWidth + x] = colour;
      }
      // Copied before the call, since Scale updates kept in place and the rows outside the band
      // are compared with their old contents.
      const std::vector<uint32_t> before = kept;
      const RowBand band = scaler.Scale(picture.data(), w, h, kept.data(), w, true);
      SharpScale(picture.data(), w, h, fresh.data(), w);
      ASSERT_EQ(kept, fresh) << w << "x" << h << " step " << step;
      for (int y = 0; y < h; ++y) {
        // The band is half-open: band.first is in it, band.end is not. Rows inside may be
        // rewritten even with equal pixels; rows outside must not have changed.
        if (y >= band.first && y < band.end) continue;
        ASSERT_TRUE(std::equal(before.begin() + static_cast<ptrdiff_t>(y) * w,
                               before.begin() + static_cast<ptrdiff_t>(y + 1) * w,
                               kept.begin() + static_cast<ptrdiff_t>(y) * w))
            << w << "x" << h << " step " << step << " row " << y;
      }
      // An unchanged picture must report an empty band, so that nothing is taken as written.
      if (changes == 0) {
        EXPECT_EQ(band.first, band.end);
      }
    }
  }
}

}  // namespace
