#pragma once
// The two 640 x 350 display pages and the raster operations that draw on them.
// Pure memory: every backend shares it, and tests read the pixels back.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kPageCount = 2;

// One page: palette indices 0..15, row-major, (0, 0) top-left.
using PagePixels = std::array<uint8_t, kScreenWidth * kScreenHeight>;

class Framebuffer {
 public:
  // Mode set: both pages black, colour 15, drawing on and showing page 0, nothing skipped.
  void Reset();

  void SetColour(int colour);  // 0..15; other values are taken modulo 16
  int Colour() const { return colour_; }
  void SetDrawPage(int page);  // 0 or 1; anything else is ignored
  void ShowPage(int page);     // 0 or 1; anything else is ignored
  int DrawPage() const { return draw_page_; }
  int ShownPage() const { return shown_page_; }

  // While skipped, the drawing operations below do nothing at all (the page on view
  // keeps its version too); see BeginPicture in display.h.
  void SetDrawingSkipped(bool skipped) { skipped_ = skipped; }
  bool DrawingSkipped() const { return skipped_; }

  void ClearPage();                                    // drawing page to colour 0
  void PutPixel(int x, int y);                         // clipped at the screen edges
  void DrawLine(int x1, int y1, int x2, int y2);       // both end points lit
  void DrawRectangle(int x1, int y1, int x2, int y2);  // outline, any corner order
  // Ellipse outline: horizontal radius r, vertical radius r * 7750 / 10000
  // (the pixel aspect of the 640 x 350 mode).
  void DrawCircle(int x, int y, int r);
  // 8 x 8 font, (x, y) the top-left of the first cell; only glyph pixels are set.
  void DrawText(int x, int y, std::string_view text);

  const PagePixels& Page(int page) const { return pages_[page & 1]; }
  uint8_t Pixel(int page, int x, int y) const {
    return pages_[page & 1][static_cast<size_t>(y) * kScreenWidth + x];
  }
  // Grows whenever the page on view changes (drawn on, cleared, or another page shown),
  // so a window can tell when it must present again.
  uint64_t ShownVersion() const { return shown_version_; }

 private:
  void Touch() {
    if (draw_page_ == shown_page_) ++shown_version_;
  }
  void Plot(int x, int y) {  // unclipped-safe plot without touching the version
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
      pages_[draw_page_][static_cast<size_t>(y) * kScreenWidth + x] = colour_;
  }

  std::array<PagePixels, kPageCount> pages_{};
  uint8_t colour_ = 15;
  int draw_page_ = 0;
  int shown_page_ = 0;
  uint64_t shown_version_ = 0;
  bool skipped_ = false;
};
