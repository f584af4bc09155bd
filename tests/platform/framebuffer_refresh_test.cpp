// A framebuffer refreshed by what changed must show, after every operation, exactly what a
// plain one shows: each clear wiping the whole page, each operation drawn in full.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/framebuffer.h"

namespace {

enum class Op { kPixel, kLine, kRectangle, kCircle, kText };

struct Drawing {
  Op op = Op::kPixel;
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
};

Drawing Shape(Op op, int a, int b, int c = 0, int d = 0) {
  return {op, a, b, c, d, {}};
}
Drawing Text(int x, int y, std::string text) {
  return {Op::kText, x, y, 0, 0, std::move(text)};
}

void Draw(Framebuffer& fb, const Drawing& drawing) {
  switch (drawing.op) {
    case Op::kPixel:
      fb.PutPixel(drawing.a, drawing.b);
      break;
    case Op::kLine:
      fb.DrawLine(drawing.a, drawing.b, drawing.c, drawing.d);
      break;
    case Op::kRectangle:
      fb.DrawRectangle(drawing.a, drawing.b, drawing.c, drawing.d);
      break;
    case Op::kCircle:
      fb.DrawCircle(drawing.a, drawing.b, drawing.c);
      break;
    case Op::kText:
      fb.DrawText(drawing.a, drawing.b, drawing.text);
      break;
  }
}

// The plain screen: pages wiped in full by a clear, texts set pixel by pixel from the font,
// and each shape's pixels found by drawing it alone on a fresh framebuffer, in a colour
// nothing else there has (the shapes themselves are checked in framebuffer_test.cpp).
class PlainScreen {
 public:
  PlainScreen() : scratch_(std::make_unique<Framebuffer>()) { Reset(); }

  void Reset() {
    for (auto& page : pages_) page.fill(0);
    colour_ = 15;
    draw_page_ = 0;
    shown_page_ = 0;
    skipped_ = false;
  }
  void SetColour(int colour) { colour_ = static_cast<uint8_t>(colour & 15); }
  void SetDrawPage(int page) {
    if (page == 0 || page == 1) draw_page_ = page;
  }
  void ShowPage(int page) {
    if (page == 0 || page == 1) shown_page_ = page;
  }
  void SetDrawingSkipped(bool skipped) { skipped_ = skipped; }
  void ClearPage() {
    if (!skipped_) pages_[static_cast<size_t>(draw_page_)].fill(0);
  }
  void Draw(const Drawing& drawing) {
    if (skipped_) return;
    PagePixels& page = pages_[static_cast<size_t>(draw_page_)];
    if (drawing.op == Op::kText) {  // straight from the font, pixel by pixel
      for (size_t k = 0; k < drawing.text.size(); ++k) {
        const uint8_t* rows = GlyphRows(static_cast<unsigned char>(drawing.text[k]));
        for (int row = 0; row < 8; ++row)
          for (int col = 0; col < 8; ++col) {
            const long x = drawing.a + 8 * static_cast<long>(k) + col, y = drawing.b + row;
            if ((rows[row] & (0x80 >> col)) && x >= 0 && x < kScreenWidth && y >= 0 &&
                y < kScreenHeight)
              page[static_cast<size_t>(y * kScreenWidth + x)] = colour_;
          }
      }
      return;
    }
    scratch_->Reset();
    scratch_->SetColour(1);
    ::Draw(*scratch_, drawing);
    const PagePixels& footprint = scratch_->Page(0);
    for (size_t i = 0; i < page.size(); ++i)
      if (footprint[i] == 1) page[i] = colour_;
  }

  const PagePixels& Page(int page) const { return pages_[static_cast<size_t>(page)]; }
  int ShownPage() const { return shown_page_; }

 private:
  std::unique_ptr<Framebuffer> scratch_;
  std::array<PagePixels, kPageCount> pages_{};
  uint8_t colour_ = 15;
  int draw_page_ = 0;
  int shown_page_ = 0;
  bool skipped_ = false;
};

// Every pixel of both pages as read one by one (which leaves pending clears pending), or
// page by page (which finishes them), against the plain screen.
::testing::AssertionResult SamePixels(const Framebuffer& fb, const PlainScreen& plain,
                                      bool whole_pages) {
  for (int page = 0; page < kPageCount; ++page) {
    const PagePixels& want = plain.Page(page);
    if (whole_pages) {
      const PagePixels& got = fb.Page(page);
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
          return ::testing::AssertionFailure()
                 << "page " << page << " at " << i % kScreenWidth << "," << i / kScreenWidth << ": "
                 << int{got[i]} << " instead of " << int{want[i]};
      continue;
    }
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint8_t got = fb.Pixel(page, x, y);
        const uint8_t wanted = want[static_cast<size_t>(y) * kScreenWidth + x];
        if (got != wanted)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of page " << page
                                               << ": " << int{got} << " instead of " << int{wanted};
      }
  }
  return ::testing::AssertionSuccess();
}

// Sequences shaped like the program's frames (a clear, shapes, a panel of text rows that
// mostly repeat, pages alternating), with everything else mixed in at random: texts that
// change, overlap, sit off the cell grid or off the screen, lines over text, pages shown,
// drawing skipped, reads of whole pages, resets.
class RefreshSequence {
 public:
  explicit RefreshSequence(uint32_t seed) : random_(seed) {
    for (auto& row : rows_) row = RandomText(19);
  }

  // One random step, done to both screens.
  std::string Step(Framebuffer& fb, PlainScreen& plain) {
    const uint32_t pick = Below(100);
    if (pick < 8) {
      const int page = static_cast<int>(Below(3)) - (Below(8) == 0 ? 1 : 0);
      fb.SetDrawPage(page), plain.SetDrawPage(page);
      return "draw page " + std::to_string(page);
    }
    if (pick < 14) {
      const int page = static_cast<int>(Below(3));
      fb.ShowPage(page), plain.ShowPage(page);
      return "show page " + std::to_string(page);
    }
    if (pick < 22) {
      fb.ClearPage(), plain.ClearPage();
      return "clear";
    }
    if (pick < 24) {
      const bool skipped = Below(3) == 0;
      fb.SetDrawingSkipped(skipped), plain.SetDrawingSkipped(skipped);
      return skipped ? "skip" : "unskip";
    }
    if (pick < 25) {
      fb.Reset(), plain.Reset();
      return "reset";
    }
    if (pick < 32) {
      const int colour = static_cast<int>(Below(17));
      fb.SetColour(colour), plain.SetColour(colour);
      return "colour " + std::to_string(colour);
    }
    if (pick < 70) return Do(fb, plain, PanelRow(Below(static_cast<uint32_t>(rows_.size()))));
    return Do(fb, plain, AnyDrawing());
  }

  // A frame as the program draws one: clear, divider, creatures, panel, shown.
  void Frame(Framebuffer& fb, PlainScreen& plain, int page) {
    fb.SetDrawPage(page), plain.SetDrawPage(page);
    fb.ClearPage(), plain.ClearPage();
    // The divider, now and then one column over or in another colour.
    const int divider = Below(5) == 0 ? 477 : 476;
    const int colour = Below(5) == 0 ? 12 : 15;
    fb.SetColour(colour), plain.SetColour(colour);
    Do(fb, plain, Shape(Op::kLine, divider, 0, divider, kScreenHeight - 1));
    fb.SetColour(15), plain.SetColour(15);
    for (int k = 0; k < 6; ++k) {
      const int x = static_cast<int>(Below(490)), y = static_cast<int>(Below(350));
      Do(fb, plain, Shape(Op::kLine, x - 2, y - 1, x, y));
      Do(fb, plain, Shape(Op::kCircle, x, y, 2));
      Do(fb, plain, Shape(Op::kCircle, x, y, 1));
    }
    fb.SetColour(14), plain.SetColour(14);
    for (size_t row = 0; row < 20; ++row) Do(fb, plain, PanelRow(row));
    fb.SetColour(15), plain.SetColour(15);
    Do(fb, plain, Text(480, 326, "SPACE = Add Stranger"));
    Do(fb, plain, Text(480, 334, rows_[0]));
    fb.ShowPage(page), plain.ShowPage(page);
  }

 private:
  uint32_t Below(uint32_t n) { return random_() % n; }
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }

  std::string RandomText(size_t length) {
    // The panel's characters, and the first and last drawn codes with blank ones beside them.
    static const char kCharacters[] = "0123456789. -ABCgy_!~\x7f\x01";
    std::string text;
    for (size_t k = 0; k < length; ++k) text += kCharacters[Below(sizeof kCharacters - 1)];
    return text;
  }

  // A row of the panel, at its place on the cell grid; now and then a character or the
  // whole row changes, or rows trade places as a ranking does.
  Drawing PanelRow(size_t row) {
    const uint32_t change = Below(12);
    if (change == 0 && !rows_[row].empty())
      rows_[row][Below(static_cast<uint32_t>(rows_[row].size()))] = RandomText(1)[0];
    if (change == 1) std::swap(rows_[row], rows_[Below(static_cast<uint32_t>(rows_.size()))]);
    if (change == 2) rows_[row] = RandomText(Below(25));
    return Text(480, static_cast<int>(8 * row), rows_[row]);
  }

  Drawing AnyDrawing() {
    switch (Below(7)) {
      case 0:
        return Shape(Op::kPixel, Between(-3, 642), Between(-3, 352));
      case 1:
        return Shape(Op::kLine, Between(-50, 700), Between(-50, 400), Between(-50, 700),
                     Between(-50, 400));
      case 2: {  // upright or level, as the divider and the boxes are
        const int x = Between(-2, 641), y = Between(-2, 351);
        if (Below(2) == 0) return Shape(Op::kLine, x, Between(-20, 370), x, Between(-20, 370));
        return Shape(Op::kLine, Between(-20, 660), y, Between(-20, 660), y);
      }
      case 3:
        return Shape(Op::kRectangle, Between(-10, 650), Between(-10, 360), Between(-10, 650),
                     Between(-10, 360));
      case 4:
        return Shape(Op::kCircle, Between(-20, 660), Between(-20, 370), Between(-30, 30));
      case 5:  // on a grid of lines from the top or the bottom, off the screen at times
        return Text(8 * Between(-3, 80),
                    Below(3) == 0 ? 342 - 8 * Between(-1, 4) : 8 * Between(-2, 44),
                    RandomText(Below(12)));
      default:  // anywhere
        return Text(Between(-12, 645), Between(-12, 355), RandomText(Below(8)));
    }
  }

  std::string Do(Framebuffer& fb, PlainScreen& plain, const Drawing& drawing) {
    Draw(fb, drawing);
    plain.Draw(drawing);
    return "drawing " + std::to_string(static_cast<int>(drawing.op)) + " " +
           std::to_string(drawing.a) + "," + std::to_string(drawing.b) + " " +
           std::to_string(drawing.c) + "," + std::to_string(drawing.d) + " '" + drawing.text + "'";
  }

  std::mt19937 random_;
  std::array<std::string, 40> rows_;
};

TEST(FramebufferRefresh, EveryStepShowsWhatAFullClearAndRedrawShow) {
  auto fb = std::make_unique<Framebuffer>();
  PlainScreen plain;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    fb->Reset(), plain.Reset();
    RefreshSequence sequence(seed);
    std::vector<std::string> steps;
    for (int step = 0; step < 300; ++step) {
      const uint64_t version = fb->ShownVersion();
      const int shown = fb->ShownPage();
      const PagePixels before = plain.Page(shown);
      if (step % 25 == 0) {
        sequence.Frame(*fb, plain, step / 25 % 2);
        steps.push_back("frame");
      } else {
        steps.push_back(sequence.Step(*fb, plain));
      }
      // A page read whole now and then, as a screenshot or a window's present does.
      ASSERT_TRUE(SamePixels(*fb, plain, step % 7 == 3))
          << "after step " << step << ": " << steps.back();
      ASSERT_EQ(fb->ShownPage(), plain.ShownPage());
      if (fb->ShownPage() != shown || plain.Page(shown) != before) {
        ASSERT_GT(fb->ShownVersion(), version) << "after step " << step << ": " << steps.back();
      }
    }
  }
}

// A panel row drawn again on its page with one cell changed, to each kind of character
// (the first and last drawn codes, blank ones, another glyph) or in another colour.
TEST(FramebufferRefresh, ARowDrawnAgainShowsEachChangedCell) {
  auto fb = std::make_unique<Framebuffer>();
  PlainScreen plain;
  const std::string row = "0.25 1.50 -0.75 9.9";
  for (const char changed : std::string("!~ \x7f\x01"
                                        "A0")) {
    for (size_t cell = 0; cell < row.size(); ++cell) {
      for (const int colour : {14, 12}) {
        fb->Reset(), plain.Reset();
        std::string again = row;
        again[cell] = changed;
        const std::string texts[] = {row, row, again};
        for (int frame = 0; frame < 3; ++frame) {
          const int page = 1 - frame % 2;
          fb->SetDrawPage(page), plain.SetDrawPage(page);
          fb->ClearPage(), plain.ClearPage();
          const int ink = frame == 2 ? colour : 14;
          fb->SetColour(ink), plain.SetColour(ink);
          Draw(*fb, Text(480, 64, texts[frame]));
          plain.Draw(Text(480, 64, texts[frame]));
          Draw(*fb, Text(480, 334, texts[frame]));
          plain.Draw(Text(480, 334, texts[frame]));
          fb->ShowPage(page), plain.ShowPage(page);
        }
        ASSERT_TRUE(SamePixels(*fb, plain, false))
            << "cell " << cell << " changed to code " << int{changed} << ", colour " << colour;
      }
    }
  }
}

// The panel's rows come back unchanged frame after frame, on alternating pages, and a
// creature's shapes cross them now and then: each frame must still show only what it drew.
TEST(FramebufferRefresh, FramesOnAlternatingPagesShowWhatAFullRedrawShows) {
  auto fb = std::make_unique<Framebuffer>();
  PlainScreen plain;
  fb->Reset();
  RefreshSequence sequence(99);
  for (int frame = 0; frame < 60; ++frame) {
    sequence.Frame(*fb, plain, 1 - frame % 2);
    ASSERT_TRUE(SamePixels(*fb, plain, frame % 5 == 4)) << "frame " << frame;
  }
}

}  // namespace
