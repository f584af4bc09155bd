/*
 * Checks the drawing operations of the framebuffer by comparing the set of lit pixels with one
 * worked out independently in the test. Most of the tests draw on a freshly reset framebuffer,
 * collect the non-zero pixels of the draw page and compare whole sets, so stray pixels fail as
 * surely as absent ones. The later tests turn to clipping, the separation of the two pages, the
 * version number of the shown page and skipped drawing.
 */
#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include "platform/font.h"

namespace {

using Point = std::pair<int, int>;
using Points = std::set<Point>;

class FramebufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fb_ = std::make_unique<Framebuffer>();
    fb_->Reset();
  }

  // Reads the page one pixel at a time. Lit means any colour but 0, so something drawn in colour 0
  // does not appear in the set, and colours need a check of their own.
  Points Lit(int page) const {
    Points points;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (fb_->Pixel(page, x, y) != 0) points.insert({x, y});
    return points;
  }
  Points Lit() const { return Lit(fb_->DrawPage()); }

  std::unique_ptr<Framebuffer> fb_;  // two pages are too big for the stack
};

Points Shifted(const Points& points, int dx, int dy) {
  Points out;
  for (auto [x, y] : points) out.insert({x + dx, y + dy});
  return out;
}

TEST_F(FramebufferTest, LineLightsBothEndPointsAndOnePixelPerStep) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Level, upright going up, shallow, the same shallow line reversed, steep and leftwards, and a
  // single point.
  const Case cases[] = {{10, 10, 20, 10}, {20, 30, 20, 10},  {5, 5, 40, 17},
                        {40, 17, 5, 5},   {100, 50, 90, 90}, {7, 7, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
    fb_->ClearPage();
    fb_->DrawLine(c.x1, c.y1, c.x2, c.y2);
    const Points lit = Lit();
    EXPECT_TRUE(lit.count({c.x1, c.y1}));
    EXPECT_TRUE(lit.count({c.x2, c.y2}));
    // The longer axis sets the number of steps: from 5,5 to 40,17 it is max(35, 12) = 35, so 36
    // pixels. The single point has 0 steps and 1 pixel. A gap or a doubled pixel in any step would
    // change the count.
    const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(lit.size(), static_cast<size_t>(steps + 1));
  }
}

TEST_F(FramebufferTest, DiagonalLineIsTheExactDiagonal) {
  // Drawn from the lower right end, while the expected points are built from the upper left one.
  fb_->DrawLine(30, 20, 20, 10);
  Points expected;
  for (int i = 0; i <= 10; ++i) expected.insert({20 + i, 10 + i});
  EXPECT_EQ(Lit(), expected);
}

TEST_F(FramebufferTest, LineIsDrawnInTheCurrentColour) {
  fb_->SetColour(12);
  fb_->DrawLine(0, 0, 3, 0);
  EXPECT_EQ(fb_->Pixel(0, 3, 0), 12);
}

TEST_F(FramebufferTest, RectangleIsTheSameOutlineInAnyCornerOrder) {
  // Being a set, it holds the four corners once although both loops insert them.
  Points expected;
  for (int x = 10; x <= 20; ++x) expected.insert({x, 5}), expected.insert({x, 9});
  for (int y = 5; y <= 9; ++y) expected.insert({10, y}), expected.insert({20, y});
  const int corners[][4] = {{10, 5, 20, 9}, {20, 9, 10, 5}, {10, 9, 20, 5}, {20, 5, 10, 9}};
  for (const auto& c : corners) {
    fb_->ClearPage();
    fb_->DrawRectangle(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(Lit(), expected) << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
  }
}

TEST_F(FramebufferTest, SmallestCirclesHaveTheirExactPixels) {
  struct Case {
    int r;
    Points pixels;  // relative to the centre
  };
  // The vertical radius is the horizontal one times 0.775, cut to a whole number. For r = 1 that
  // is 0, which leaves a flat row of three pixels; for r = 2 it is 1, which gives three rows.
  const Case cases[] = {
      {1, {{-1, 0}, {0, 0}, {1, 0}}},
      {2, {{-2, 0}, {2, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    fb_->ClearPage();
    fb_->DrawCircle(100, 50, c.r);
    EXPECT_EQ(Lit(), Shifted(c.pixels, 100, 50)) << "r = " << c.r;
  }
}

// A small circle wholly on the screen has the outline's pixels that the same circle cut by
// the left or the right edge keeps.
TEST_F(FramebufferTest, SmallCirclesInsideTheScreenAreTheOutlinesCutByItsEdges) {
  for (int r = 0; r <= 12; ++r) {
    fb_->ClearPage();
    fb_->DrawCircle(100, 50, r);
    const Points inside = Lit();
    Points cut;
    fb_->ClearPage();
    // Centred on column 1, the circle keeps only what lies from one column left of its centre
    // rightwards. Adding 99 moves the centre to 100, to match the uncut circle.
    fb_->DrawCircle(1, 50, r);  // its left part off the screen
    for (auto [x, y] : Lit()) cut.insert({x + 99, y});
    fb_->ClearPage();
    fb_->DrawCircle(kScreenWidth - 2, 50, r);  // its right part off the screen
    // Here the part up to one column right of the centre remains, so the two pieces overlap in the
    // middle and together cover every column. Radii 0 and 1 still fit on the screen and are not
    // cut at all.
    for (auto [x, y] : Lit()) cut.insert({x - (kScreenWidth - 2) + 100, y});
    EXPECT_EQ(inside, cut) << "r = " << r;
  }
}

TEST_F(FramebufferTest, CircleIsSymmetricWithAspectCorrectedExtent) {
  fb_->DrawCircle(200, 100, 40);  // vertical radius 40 * 7750 / 10000 = 31
  const Points lit = Lit();
  int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
  for (auto [x, y] : lit) {
    // Mirroring about the centre 200,100 takes x to 400 - x and y to 200 - y.
    EXPECT_TRUE(lit.count({400 - x, y}) && lit.count({x, 200 - y})) << x << "," << y;
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  EXPECT_EQ(min_x, 160);
  EXPECT_EQ(max_x, 240);
  EXPECT_EQ(min_y, 69);
  EXPECT_EQ(max_y, 131);
  // The centre stays dark because only the outline is drawn.
  EXPECT_FALSE(lit.count({200, 100}));
}

TEST_F(FramebufferTest, TextSetsOnlyGlyphPixelsAndAdvancesEightPerCharacter) {
  fb_->SetColour(14);
  fb_->DrawText(50, 20, "Ag");
  Points expected;
  const char text[] = "Ag";
  // Two characters only; the array also holds the terminating zero.
  for (int k = 0; k < 2; ++k) {
    const uint8_t* rows = GlyphRows(static_cast<unsigned char>(text[k]));
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if (rows[row] & (0x80 >> col)) expected.insert({50 + 8 * k + col, 20 + row});
  }
  EXPECT_EQ(Lit(), expected);
  EXPECT_EQ(fb_->Pixel(0, expected.begin()->first, expected.begin()->second), 14);
}

TEST_F(FramebufferTest, TextLeavesTheBackgroundAndRedrawInColourZeroErases) {
  fb_->SetColour(2);
  // The cell starts at 48,20, so this is its last column and bottom row (48 + 7, 20 + 7). The
  // assertion below makes sure the glyph has nothing in that row.
  fb_->PutPixel(55, 27);  // inside the cell of 'A', on a pixel the glyph leaves blank
  ASSERT_EQ(GlyphRows('A')[7], 0);
  fb_->SetColour(15);
  fb_->DrawText(48, 20, "A A");
  EXPECT_EQ(fb_->Pixel(0, 55, 27), 2);
  // Colour 0 is written through the same glyph pixels, so the text vanishes and the foreign pixel
  // in its cell survives.
  fb_->SetColour(0);
  fb_->DrawText(48, 20, "A A");
  EXPECT_EQ(Lit(), (Points{{55, 27}}));
}

TEST_F(FramebufferTest, DrawingIsClippedAtAllFourEdges) {
  fb_->DrawLine(-100, 10, 800, 10);
  fb_->DrawLine(20, -5000, 20, 5000);
  Points expected;
  for (int x = 0; x < kScreenWidth; ++x) expected.insert({x, 10});
  for (int y = 0; y < kScreenHeight; ++y) expected.insert({20, y});
  EXPECT_EQ(Lit(), expected);

  fb_->ClearPage();
  fb_->DrawRectangle(-1, -1, kScreenWidth, kScreenHeight);  // every side just off screen
  EXPECT_TRUE(Lit().empty());

  // A glyph cut by each edge keeps exactly its on-screen part.
  const int16_t places[][2] = {{-4, 100}, {kScreenWidth - 4, 100}, {100, -4}, {100, 346}};
  // Each place pushes part of the cell over one edge: at x = -4, glyph columns 0 to 3 are lost and
  // 4 to 7 land on screen columns 0 to 3.
  for (const auto& p : places) {
    fb_->ClearPage();
    fb_->DrawText(p[0], p[1], "W");
    Points visible;
    const uint8_t* rows = GlyphRows('W');
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int x = p[0] + col, y = p[1] + row;
        if ((rows[row] & (0x80 >> col)) && x >= 0 && x < kScreenWidth && y >= 0 &&
            y < kScreenHeight)
          visible.insert({x, y});
      }
    // An empty expectation would let a glyph that is not drawn at all pass.
    EXPECT_FALSE(visible.empty());
    EXPECT_EQ(Lit(), visible) << p[0] << "," << p[1];
  }
}

TEST_F(FramebufferTest, FarOutCoordinatesDoNotCrash) {
  // The ends of the 16-bit range. A line between them spans 65535 in each direction, more than 16
  // signed bits can hold, and the text starting at hi - 8 runs past hi from its second character
  // on. Returning at all is the result checked.
  const int lo = -32768, hi = 32767;
  fb_->DrawLine(lo, lo, hi, hi);
  fb_->DrawLine(hi, lo, lo, hi);
  fb_->DrawRectangle(lo, lo, hi, hi);
  fb_->DrawCircle(lo, hi, hi);
  fb_->DrawCircle(320, 175, lo);
  fb_->DrawCircle(320, 175, hi);
  fb_->DrawText(lo, lo, "far away");
  fb_->DrawText(hi - 8, hi, "far away");
  fb_->PutPixel(lo, hi);
  SUCCEED();
}

TEST_F(FramebufferTest, DrawingIntoTheHiddenPageLeavesTheShownPageAlone) {
  fb_->ShowPage(0);
  fb_->SetDrawPage(1);
  // Taken after the draw page is switched, so that only the drawing below could move it.
  const uint64_t version = fb_->ShownVersion();
  fb_->DrawLine(0, 0, 639, 349);
  fb_->DrawRectangle(5, 5, 50, 50);
  fb_->DrawCircle(100, 100, 20);
  fb_->DrawText(10, 10, "hidden");
  fb_->PutPixel(300, 300);
  EXPECT_TRUE(Lit(0).empty());
  EXPECT_FALSE(Lit(1).empty());
  EXPECT_EQ(fb_->ShownVersion(), version);

  fb_->SetDrawPage(0);
  // One pixel on the shown page is what must raise the version; the clear that follows goes to the
  // hidden page and must leave this pixel standing.
  fb_->PutPixel(1, 1);
  fb_->SetDrawPage(1);
  fb_->ClearPage();
  EXPECT_TRUE(Lit(1).empty());
  EXPECT_EQ(Lit(0), (Points{{1, 1}}));
  EXPECT_GT(fb_->ShownVersion(), version);  // the shown page was drawn on in between
}

TEST_F(FramebufferTest, ShowingTheOtherPageMarksTheViewChanged) {
  const uint64_t version = fb_->ShownVersion();
  fb_->ShowPage(1);
  EXPECT_EQ(fb_->ShownPage(), 1);
  EXPECT_GT(fb_->ShownVersion(), version);
}

TEST_F(FramebufferTest, SkippedDrawingLeavesThePagesAndTheirVersionAlone) {
  fb_->SetColour(9);
  // The page must hold something, or a clear that was wrongly carried out would go unnoticed.
  fb_->DrawLine(0, 0, 639, 349);  // what the page held before
  const Points before = Lit();
  const uint64_t version = fb_->ShownVersion();
  fb_->SetDrawingSkipped(true);
  // Skipping holds back pixels but not the state: this colour is the one the first pixel after the
  // skip comes out in.
  fb_->SetColour(12);
  fb_->ClearPage();
  fb_->PutPixel(5, 5);
  fb_->DrawLine(10, 300, 200, 20);
  fb_->DrawRectangle(1, 1, 100, 100);
  fb_->DrawCircle(320, 175, 40);
  fb_->DrawText(480, 8, "Spd  Acc  Dll  Cll");
  EXPECT_EQ(Lit(), before);
  EXPECT_EQ(fb_->ShownVersion(), version);
  fb_->SetDrawingSkipped(false);
  fb_->PutPixel(5, 5);
  EXPECT_EQ(fb_->Pixel(0, 5, 5), 12);
}

}  // namespace
