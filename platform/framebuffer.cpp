#include "platform/framebuffer.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/font.h"

void Framebuffer::Reset() {
  for (auto& page : pages_) page.fill(0);
  colour_ = 15;
  draw_page_ = 0;
  shown_page_ = 0;
  skipped_ = false;
  ++shown_version_;
}

void Framebuffer::SetColour(int colour) {
  colour_ = static_cast<uint8_t>(colour & 15);
}

void Framebuffer::SetDrawPage(int page) {
  if (page == 0 || page == 1) draw_page_ = page;
}

void Framebuffer::ShowPage(int page) {
  if (page != 0 && page != 1) return;
  if (page != shown_page_) ++shown_version_;
  shown_page_ = page;
}

void Framebuffer::ClearPage() {
  if (skipped_) return;
  pages_[draw_page_].fill(0);
  Touch();
}

void Framebuffer::PutPixel(int x, int y) {
  if (skipped_) return;
  Plot(x, y);
  Touch();
}

void Framebuffer::DrawLine(int x1, int y1, int x2, int y2) {
  if (skipped_) return;
  // Bresenham, both end points lit.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    Plot(x, y);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  Touch();
}

void Framebuffer::DrawRectangle(int x1, int y1, int x2, int y2) {
  if (skipped_) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int x = x1; x <= x2; ++x) {
    Plot(x, y1);
    Plot(x, y2);
  }
  for (int y = y1; y <= y2; ++y) {
    Plot(x1, y);
    Plot(x2, y);
  }
  Touch();
}

void Framebuffer::DrawCircle(int cx, int cy, int r) {
  if (skipped_) return;
  if (r < 0) r = -r;
  const long rx = r;
  const long ry = static_cast<long>(r) * 7750 / 10000;
  auto plot4 = [&](long x, long y) {
    Plot(static_cast<int>(cx + x), static_cast<int>(cy + y));
    Plot(static_cast<int>(cx - x), static_cast<int>(cy + y));
    Plot(static_cast<int>(cx + x), static_cast<int>(cy - y));
    Plot(static_cast<int>(cx - x), static_cast<int>(cy - y));
  };
  if (ry == 0) {
    // A flat ellipse is the horizontal run through its centre.
    for (long x = -rx; x <= rx; ++x) Plot(static_cast<int>(cx + x), cy);
    Touch();
    return;
  }
  // Midpoint ellipse, with the decision terms scaled by 4 to stay in integers.
  const long rx2 = rx * rx, ry2 = ry * ry;
  long x = 0, y = ry;
  long dx = 0, dy = 2 * rx2 * y;
  long p1 = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (dx < dy) {
    plot4(x, y);
    ++x;
    dx += 2 * ry2;
    if (p1 < 0) {
      p1 += 4 * (dx + ry2);
    } else {
      --y;
      dy -= 2 * rx2;
      p1 += 4 * (dx - dy + ry2);
    }
  }
  // Region 2 decision: ry2 (x + 1/2)^2 + rx2 (y - 1)^2 - rx2 ry2, times 4.
  long p2 = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    plot4(x, y);
    --y;
    dy -= 2 * rx2;
    if (p2 > 0) {
      p2 += 4 * (rx2 - dy);
    } else {
      ++x;
      dx += 2 * ry2;
      p2 += 4 * (dx - dy + rx2);
    }
  }
  Touch();
}

namespace {
// For each glyph row byte, the eight pixel bytes it sets (bit 7 is the leftmost pixel,
// the lowest address), so a row is drawn as one masked store.
constexpr int ByteOfPixel(int col) {
  return std::endian::native == std::endian::little ? col : 7 - col;
}
constexpr std::array<uint64_t, 256> kRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int col = 0; col < 8; ++col) {
      if (bits & (0x80u >> col)) masks[bits] |= uint64_t{0xFF} << (8 * ByteOfPixel(col));
    }
  }
  return masks;
}();

// Each code's eight row masks, made once from the font: a character costs no lookups
// through the font, and its blank rows cost nothing.
struct GlyphMasks {
  std::array<std::array<uint64_t, 8>, 256> rows{};
  GlyphMasks() {
    for (unsigned code = 0; code < 256; ++code) {
      const uint8_t* bits = GlyphRows(static_cast<unsigned char>(code));
      for (int row = 0; row < 8; ++row) rows[code][static_cast<size_t>(row)] = kRowMasks[bits[row]];
    }
  }
};
const GlyphMasks kGlyphMasks;
}  // namespace

void Framebuffer::DrawText(int x, int y, std::string_view text) {
  if (skipped_) return;
  PagePixels& page = pages_[draw_page_];
  const bool rows_inside = y >= 0 && y + 8 <= kScreenHeight;
  const uint64_t ink = 0x0101010101010101ull * colour_;
  for (unsigned char ch : text) {
    if (rows_inside && x >= 0 && x + 8 <= kScreenWidth) {
      // The whole cell is on the page: set the glyph's pixels directly, the panel's text
      // being most of what a frame draws.
      uint8_t* line = page.data() + static_cast<size_t>(y) * kScreenWidth + x;
      const std::array<uint64_t, 8>& masks = kGlyphMasks.rows[ch];
      for (int row = 0; row < 8; ++row, line += kScreenWidth) {
        const uint64_t mask = masks[static_cast<size_t>(row)];
        if (mask == 0) continue;
        uint64_t cell;
        std::memcpy(&cell, line, sizeof cell);
        cell = (cell & ~mask) | (ink & mask);
        std::memcpy(line, &cell, sizeof cell);
      }
    } else {
      const uint8_t* rows = GlyphRows(ch);
      for (int row = 0; row < 8; ++row) {
        const uint8_t bits = rows[row];
        if (bits == 0) continue;
        for (int col = 0; col < 8; ++col) {
          if (bits & (0x80 >> col)) Plot(x + col, y + row);
        }
      }
    }
    x += 8;
  }
  Touch();
}
