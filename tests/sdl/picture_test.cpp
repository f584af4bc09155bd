/*
 * Checks the way a page of palette indexes reaches the window and the way pointer positions come
 * back. ComposePicture turns the page into ARGB pixels and draws the arrow, LetterboxRect finds
 * the 4:3 area to show it in, and SharpScale enlarges it by whole factors before fitting it to
 * that area. WindowToPage and OnPicture undo the letterbox for the pointer. SharpScaler does the
 * same scaling into an output that is kept between calls, and must end up with identical pixels.
 */
#include "platform/sdl/picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/palette.h"

namespace {

TEST(LetterboxRect, KeepsTheFourToThreePictureCentred) {
  struct Case {
    int w, h;
    PictureRect rect;
  };
  // The picture is the largest 4:3 area that fits. At 1920x1080 the height limits it: 1080 * 4 / 3
  // = 1440 wide, with (1920 - 1440) / 2 = 240 on the left. At 800x1000 the width does: 600 high,
  // with 200 above. Tiny windows still get at least one pixel each way.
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

TEST(SharpPrescale, EnlargesByTheWholeFactorsJustAboveTheTarget) {
  struct Case {
    PictureRect rect;
    int x, y;
  };
  // Each factor is the smallest whole number that makes 640 columns or 350 lines reach the target.
  // For 1440x1080 that is 1440 / 640 = 2.25, so 3, and 1080 / 350 = 3.09, so 4.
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
  // The picture covers columns 240 to 1679, since 240 + 1440 = 1680 is the first column of the
  // right bar.
  EXPECT_FALSE(OnPicture(239, 500, 1920, 1080, 1920, 1080));
  EXPECT_TRUE(OnPicture(240, 500, 1920, 1080, 1920, 1080));
  EXPECT_TRUE(OnPicture(1679, 500, 1920, 1080, 1920, 1080));
  EXPECT_FALSE(OnPicture(1680, 500, 1920, 1080, 1920, 1080));
}

// The expected pixel, worked out from the palette directly: opaque alpha on top, then red, green
// and blue.
uint32_t Argb(int colour) {
  const Rgb& c = kPalette[static_cast<size_t>(colour)];
  return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

class ComposePictureTest : public ::testing::Test {
 protected:
  ComposePictureTest() : page_(), out_(kScreenWidth * kScreenHeight) {
    // Uses all 16 colours. As 640 is a multiple of 16, the page becomes vertical stripes in which
    // column x has colour x % 16.
    for (size_t i = 0; i < page_.size(); ++i) page_[i] = static_cast<uint8_t>(i % 16);
  }
  uint32_t At(int x, int y) const { return out_[static_cast<size_t>(y) * kScreenWidth + x]; }
  PagePixels page_;
  std::vector<uint32_t> out_;
};

TEST_F(ComposePictureTest, ExpandsEveryPixelThroughThePalette) {
  // The arrow is switched off, so the pointer position must leave no trace.
  ComposePicture(page_, false, 100, 100, out_.data());
  for (size_t i = 0; i < page_.size(); ++i) ASSERT_EQ(out_[i], Argb(page_[i])) << i;
}

TEST_F(ComposePictureTest, DrawsTheArrowWithItsTipAtThePointer) {
  ComposePicture(page_, true, 100, 50, out_.data());
  EXPECT_EQ(At(100, 50), Argb(0));                               // outline at the tip
  EXPECT_EQ(At(101, 53), Argb(15));                              // white body
  // Column 99 has colour 3, which is neither the outline's 0 nor the body's 15, so a stray arrow
  // pixel would show.
  EXPECT_EQ(At(99, 50), Argb(page_[50 * kScreenWidth + 99]));    // left of the tip
  EXPECT_EQ(At(100, 49), Argb(page_[49 * kScreenWidth + 100]));  // above the tip
  EXPECT_EQ(At(110, 50), Argb(page_[50 * kScreenWidth + 110]));  // right of the narrow top
}

TEST_F(ComposePictureTest, ClipsTheArrowAtEveryEdge) {
  // The driver's inclusive maximum lets X reach 640, one past the last column.
  const int corners[][2] = {{640, 350}, {639, 349}, {-5, -5}, {635, 340}, {-20, 400}};
  // A write past the picture would fail the sanitizer build.
  for (const auto& c : corners) ComposePicture(page_, true, c[0], c[1], out_.data());
  // Only the tip still fits on the page here, and it has to be drawn.
  ComposePicture(page_, true, 639, 349, out_.data());
  EXPECT_EQ(At(639, 349), Argb(0));
  // With the tip one column past the edge nothing of the arrow is visible, and the last column
  // must keep the page's pixels.
  ComposePicture(page_, true, 640, 100, out_.data());
  for (int y = 100; y < 100 + kArrowHeight; ++y)
    EXPECT_EQ(At(639, y), Argb(page_[static_cast<size_t>(y) * kScreenWidth + 639]));
}

}  // namespace

namespace {

class SharpScaleTest : public ::testing::Test {
 protected:
  SharpScaleTest() : picture_(kScreenWidth * kScreenHeight) {}
  // Takes a plain function pointer, so the lambdas passed in cannot capture anything.
  void Fill(uint32_t (*colour)(int x, int y)) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        picture_[static_cast<size_t>(y) * kScreenWidth + x] = colour(x, y);
  }
  std::vector<uint32_t> picture_;
};

TEST_F(SharpScaleTest, WholeFactorsAreExactCopies) {
  // Neighbouring pixels get different values, so a copy from the wrong place is noticed. The sum
  // stays below 2^24 and leaves the alpha byte alone.
  Fill([](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 977 + y * 131); });
  // Each source pixel should become a block 2 wide and 3 high, hence x / 2 and y / 3 in the
  // comparison.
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
  // The edge is half way down the picture, so it belongs at h / 2. For 1080 lines the picture is
  // first enlarged to 1400, and the edge at 700 lands on 700 * 1080 / 1400 = 540.
  Fill([](int, int y) { return y < 175 ? 0xFF000000u : 0xFFFFFFFFu; });
  for (int h : {480, 600, 960, 1080, 1440}) {
    const int w = h * 4 / 3;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    SharpScale(picture_.data(), w, h, out.data(), w);
    int softened = 0;
    uint32_t previous = 0;
    for (int y = 0; y < h; ++y) {
      // Rows are uniform and grey, so the low byte of one middle pixel stands for the whole row.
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
  // Blending equal pixels gives the same colour again, which differs from kUntouched; the marker
  // therefore tells exactly which pixels were written.
  Fill([](int, int) { return 0xFF555555u; });
  // The pitch is counted in pixels and exceeds the width, so columns 733 to 799 of each row, and
  // the extra row at the end, must stay untouched.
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
    // Changing single lines also affects output rows blended from a changed and an unchanged line,
    // which must be redone too.
    second[static_cast<size_t>(100) * kScreenWidth + x] = 0xFFFFFFFFu;  // one new line
    second[static_cast<size_t>(349) * kScreenWidth + x] = 0xFF55FF55u;  // and the last
  }
  for (int h : {480, 1000}) {
    const int w = h * 4 / 3;
    std::vector<uint32_t> kept(static_cast<size_t>(w) * h), fresh = kept;
    // A new scaler for each size, so nothing carries over from the previous one.
    SharpScaler scaler;
    // The flag is false while kept holds no earlier output, and true in the later calls, where it
    // does.
    scaler.Scale(first.data(), w, h, kept.data(), w, false);
    scaler.Scale(second.data(), w, h, kept.data(), w, true);
    SharpScale(second.data(), w, h, fresh.data(), w);
    EXPECT_EQ(kept, fresh) << h;
    // Going back must also remove the white and green lines; any row left over from the second
    // picture would differ from the fresh scaling.
    scaler.Scale(first.data(), w, h, kept.data(), w, true);  // and back again
    SharpScale(first.data(), w, h, fresh.data(), w);
    EXPECT_EQ(kept, fresh) << h;
  }
}

}  // namespace
