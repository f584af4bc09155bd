/*
 * Places a 4:3 picture in the output, maps pointer positions back through the same rectangle, and
 * turns page pixels and the arrow into ARGB. Both pointer functions go through LetterboxRect and
 * ToOutput, so they agree on where the picture lies. PictureComposer keeps the last page, arrow
 * and target, and repaints only the stretches of lines that differ. This relies on the target
 * pixels staying untouched between calls.
 */
#include "platform/host/picture.h"

#include <algorithm>
#include <cmath>

#include "platform/host/changed_stretch.h"
#include "platform/palette.h"

PictureRect LetterboxRect(int output_w, int output_h) {
  PictureRect rect;
  const int64_t w = std::max(output_w, 1);
  const int64_t h = std::max(output_h, 1);
  // Cross-multiplied to compare the shapes without fractions. For 1000 x 600, 480000 exceeds
  // 384000, so the height decides: the picture is 800 x 600 with x = 100.
  if (w * kPictureUnitsHigh <= h * kPictureUnitsWide) {
    rect.w = static_cast<int>(w);
    rect.h = static_cast<int>(std::max<int64_t>(w * kPictureUnitsHigh / kPictureUnitsWide, 1));
  } else {
    rect.h = static_cast<int>(h);
    rect.w = static_cast<int>(std::max<int64_t>(h * kPictureUnitsWide / kPictureUnitsHigh, 1));
  }
  rect.x = static_cast<int>((w - rect.w) / 2);
  rect.y = static_cast<int>((h - rect.h) / 2);
  return rect;
}

WindowSize OpeningWindowSize(int usable_w, int usable_h) {
  constexpr int kFrameAllowance = 64;  // title bar and borders
  if (usable_w <= 0 || usable_h <= 0) return {kPictureUnitsWide, kPictureUnitsHigh};
  const int room_h = std::max(usable_h - kFrameAllowance, 1);
  if (kPictureUnitsWide > usable_w || kPictureUnitsHigh > room_h) {
    const PictureRect fit = LetterboxRect(usable_w, room_h);
    return {fit.w, fit.h};
  }
  int scale = 1;
  // With 1920 x 1040 usable, room_h is 976: scale 2 needs 1280 x 960 and fits, scale 3 would need
  // 1440 lines. Scale 1 is known to fit from the test above.
  while (kPictureUnitsWide * (scale + 1) <= usable_w && kPictureUnitsHigh * (scale + 1) <= room_h)
    ++scale;
  return {kPictureUnitsWide * scale, kPictureUnitsHigh * scale};
}

namespace {
struct OutputPoint {
  double x, y;
};
OutputPoint ToOutput(int window_x, int window_y, int window_w, int window_h, int output_w,
                     int output_h) {
  // The centre of the window coordinate's pixel, in drawable pixels.
  const double sx = static_cast<double>(output_w) / std::max(window_w, 1);
  const double sy = static_cast<double>(output_h) / std::max(window_h, 1);
  return {(window_x + 0.5) * sx, (window_y + 0.5) * sy};
}

// Floor rather than a plain cast, so that -0.5 becomes -1 and stays outside the page instead of
// landing on column 0. The clamp comes before the cast because converting a double beyond int's
// range is undefined.
int FloorToInt(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::floor(v), -1.0e6, 1.0e6));
}
}  // namespace

PagePoint WindowToPage(int window_x, int window_y, int window_w, int window_h, int output_w,
                       int output_h) {
  const PictureRect rect = LetterboxRect(output_w, output_h);
  const OutputPoint p = ToOutput(window_x, window_y, window_w, window_h, output_w, output_h);
  // The rectangle's sides are at least 1, so these divisions are defined even for an empty output.
  const double units_x = (p.x - rect.x) * kPictureUnitsWide / rect.w;
  const double units_y = (p.y - rect.y) * kPictureUnitsHigh / rect.h;
  return {FloorToInt(units_x), FloorToInt(units_y * kScreenHeight / kPictureUnitsHigh)};
}

bool OnPicture(int window_x, int window_y, int window_w, int window_h, int output_w, int output_h) {
  const PictureRect rect = LetterboxRect(output_w, output_h);
  const OutputPoint p = ToOutput(window_x, window_y, window_w, window_h, output_w, output_h);
  return p.x >= rect.x && p.x < rect.x + rect.w && p.y >= rect.y && p.y < rect.y + rect.h;
}

namespace {
// The mouse driver's classic graphics arrow: B outline (black), W body (white).
constexpr const char* kArrow[kArrowHeight] = {
    "B..........", "BB.........", "BWB........", "BWWB.......", "BWWWB......", "BWWWWB.....",
    "BWWWWWB....", "BWWWWWWB...", "BWWWWWWWB..", "BWWWWWWWWB.", "BWWWWWBBBBB", "BWWBWWB....",
    "BWB.BWWB...", "BB..BWWB...", "B....BWWB..", ".....BWWB..", "......BB...",
};

uint32_t Argb(int colour) {
  // The mask keeps the index within 0..15 whatever the upper bits hold.
  const Rgb& c = kPalette[static_cast<size_t>(colour & 15)];
  return 0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The palette's 16 colours as 0xAARRGGBB.
struct Colours {
  // Built once for each composition, so that a pixel costs one table lookup.
  uint32_t argb[16];
  Colours() {
    for (int i = 0; i < 16; ++i) argb[i] = Argb(i);
  }
};

void DrawArrow(int cursor_x, int cursor_y, const Colours& palette, uint32_t* out) {
  const uint32_t* colours = palette.argb;
  for (int row = 0; row < kArrowHeight; ++row) {
    const int y = cursor_y + row;
    if (y < 0 || y >= kScreenHeight) continue;
    for (int col = 0; col < kArrowWidth; ++col) {
      const int x = cursor_x + col;
      const char c = kArrow[row][col];
      // Clipped pixel by pixel, so an arrow partly off the page still shows the rest of itself.
      if (x < 0 || x >= kScreenWidth || c == '.') continue;
      out[static_cast<size_t>(y) * kScreenWidth + x] = c == 'B' ? colours[0] : colours[15];
    }
  }
}

// The columns [first, end) of a line that cover every stretch added, the screen's only;
// empty when first >= end.
struct Stretch {
  // These starting values are neutral for min and max: the first Add sets both ends. An arrow at x
  // = -5 adds columns 0 to 5, so first is 0 and end is 6.
  int first = kScreenWidth, end = 0;
  void Add(int from, int to) {
    first = std::min(first, std::max(from, 0));
    end = std::max(end, std::min(to, kScreenWidth));
  }
};

// Whether the arrow with its tip at (x, y) covers some of page line `line`.
bool ArrowOnLine(int x, int y, int line) {
  return line >= y && line < y + kArrowHeight && x < kScreenWidth && x + kArrowWidth > 0;
}

}  // namespace

void ComposePicture(const PagePixels& page, bool cursor_visible, int cursor_x, int cursor_y,
                    uint32_t* out) {
  const Colours palette;
  for (size_t i = 0; i < page.size(); ++i) out[i] = palette.argb[page[i] & 15];
  if (cursor_visible) DrawArrow(cursor_x, cursor_y, palette, out);
}

void PictureComposer::Compose(const PagePixels& page, bool cursor_visible, int cursor_x,
                              int cursor_y, uint32_t* out) {
  // The first call also comes this way, since out_ starts as null and page_ does not yet describe
  // any pixels.
  if (out != out_) {
    ComposePicture(page, cursor_visible, cursor_x, cursor_y, out);
    page_ = page;
  } else {
    const Colours palette;
    for (int line = 0; line < kScreenHeight; ++line) {
      const size_t at = static_cast<size_t>(line) * kScreenWidth;
      Stretch stretch;
      // Compared with the page as last composed, not with the pixels in out, which also contain
      // the arrow.
      const LineStretch changed = ChangedStretch(page.data() + at, page_.data() + at, kScreenWidth);
      if (!changed.Empty()) stretch.Add(changed.first, changed.end);
      // Where the arrow was, the page shows again; where it is, it is drawn below.
      if (cursor_visible_ && ArrowOnLine(cursor_x_, cursor_y_, line))
        stretch.Add(cursor_x_, cursor_x_ + kArrowWidth);
      if (cursor_visible && ArrowOnLine(cursor_x, cursor_y, line))
        stretch.Add(cursor_x, cursor_x + kArrowWidth);
      // An unchanged line without an arrow keeps first at the screen width and end at 0, so the
      // loop does not run.
      for (size_t i = at + static_cast<size_t>(stretch.first);
           i < at + static_cast<size_t>(stretch.end); ++i) {
        out[i] = palette.argb[page[i] & 15];
        page_[i] = page[i];
      }
    }
    // Drawn after all lines, because the loop has put page pixels over both the old and the new
    // place of the arrow.
    if (cursor_visible) DrawArrow(cursor_x, cursor_y, palette, out);
  }
  // Kept for the next call, which must know which pixels it may build on and where the arrow has
  // to be erased.
  out_ = out;
  cursor_visible_ = cursor_visible;
  cursor_x_ = cursor_x;
  cursor_y_ = cursor_y;
}
