#include "platform/sdl/sharp_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/framebuffer.h"

namespace {

TEST(SharpPrescale, EnlargesByTheWholeFactorsJustAboveTheTarget) {
  struct Case {
    PictureRect rect;
    int x, y;
  };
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
  void Fill(uint32_t (*colour)(int x, int y)) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        picture_[static_cast<size_t>(y) * kScreenWidth + x] = colour(x, y);
  }
  std::vector<uint32_t> picture_;
};

TEST_F(SharpScaleTest, WholeFactorsAreExactCopies) {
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
    scaler.Scale(first.data(), w, h, kept.data(), w, false);
    scaler.Scale(second.data(), w, h, kept.data(), w, true);
    SharpScale(second.data(), w, h, fresh.data(), w);
    EXPECT_EQ(kept, fresh) << h;
    scaler.Scale(first.data(), w, h, kept.data(), w, true);  // and back again
    SharpScale(first.data(), w, h, fresh.data(), w);
    EXPECT_EQ(kept, fresh) << h;
  }
}

}  // namespace
