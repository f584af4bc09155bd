#include "platform/framebuffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/font.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void Framebuffer::Reset() {
  for (auto& page : pages_) page.fill(0);
  for (auto& tiles : tiles_) tiles.fill(0);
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

const PagePixels& Framebuffer::Page(int page) const {
  PageTiles& tiles = tiles_[page & 1];
  for (int tile = 0; tile < kTileCount; ++tile) {
    uint16_t& state = tiles[static_cast<size_t>(tile)];
    if (state & kStale) {
      WipeTile(page & 1, tile);
      state = 0;
    }
  }
  return pages_[page & 1];
}

void Framebuffer::WipeTile(int page, int tile) const {
  const auto row_of_tiles = static_cast<size_t>(tile / kTileColumns);
  const int top = kTileRowTop[row_of_tiles];
  const int rows = kTileRowTop[row_of_tiles + 1] - top;
  uint8_t* line = pages_[page].data() + static_cast<size_t>(top) * kScreenWidth +
                  static_cast<size_t>(tile % kTileColumns * kTileSize);
  for (int row = 0; row < rows; ++row, line += kScreenWidth) std::memset(line, 0, kTileSize);
}

void Framebuffer::InkRectangle(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  PageTiles& tiles = tiles_[draw_page_];
  const int first_column = x1 / kTileSize, last_column = x2 / kTileSize;
  const int last_row = kTileRowOf[static_cast<size_t>(y2)];
  for (int row = kTileRowOf[static_cast<size_t>(y1)]; row <= last_row; ++row) {
    for (int tile = row * kTileColumns + first_column; tile <= row * kTileColumns + last_column;
         ++tile) {
      uint16_t& state = tiles[static_cast<size_t>(tile)];
      if (state & kStale) WipeTile(draw_page_, tile);
      state = kInked;
    }
  }
}

void Framebuffer::ClearPage() {
  if (skipped_) return;
  // Every tile with ink turns stale; the pixels themselves wait (see InkTile and Page).
  for (uint16_t& state : tiles_[draw_page_])
    state = static_cast<uint16_t>(state | (state & kInked) << 2);
  static_assert(kInked << 2 == kStale);
  Touch();
}

void Framebuffer::PutPixel(int x, int y) {
  if (skipped_) return;
  if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
    InkTile(TileOf(x, y));
    Plot(x, y);
  }
  Touch();
}

void Framebuffer::DrawLine(int x1, int y1, int x2, int y2) {
  if (skipped_) return;
  if (x1 == x2) {  // every point from y1 to y2, as the steps below would light them
    DrawColumn(x1, std::min(y1, y2), std::max(y1, y2));
    Touch();
    return;
  }
  // Bresenham, both end points lit.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  int inked = -1;  // the tile of the last point, a line staying on one for several
  for (;;) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      const int tile = TileOf(x, y);
      if (tile != inked) InkTile(inked = tile);
      pages_[draw_page_][static_cast<size_t>(y) * kScreenWidth + x] = colour_;
    }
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

void Framebuffer::DrawColumn(int x, int top, int bottom) {
  if (x < 0 || x >= kScreenWidth) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, kScreenHeight - 1);
  if (top > bottom) return;
  const auto column = static_cast<uint16_t>(kInked | kColumn | colour_ << 8 | x % kTileSize);
  PagePixels& page = pages_[draw_page_];
  PageTiles& tiles = tiles_[draw_page_];
  const size_t last_row = kTileRowOf[static_cast<size_t>(bottom)];
  for (size_t row = kTileRowOf[static_cast<size_t>(top)]; row <= last_row; ++row) {
    const int tile_top = kTileRowTop[row], tile_bottom = kTileRowTop[row + 1] - 1;
    const int first = std::max(top, tile_top), last = std::min(bottom, tile_bottom);
    const int tile = static_cast<int>(row) * kTileColumns + x / kTileSize;
    uint16_t& state = tiles[static_cast<size_t>(tile)];
    if (first == tile_top && last == tile_bottom) {
      // The column crosses the whole tile (the panel's divider, every frame).
      if (state == (column | kStale)) {
        state = column;
        continue;
      }
      if (state & kStale) WipeTile(draw_page_, tile);
      state = state == 0 || (state & kStale) ? column : kInked;
    } else {
      InkTile(tile);
    }
    for (int y = first; y <= last; ++y) page[static_cast<size_t>(y) * kScreenWidth + x] = colour_;
  }
}

void Framebuffer::DrawRectangle(int x1, int y1, int x2, int y2) {
  if (skipped_) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  InkRectangle(x1, y1, x2, y1);
  InkRectangle(x1, y2, x2, y2);
  InkRectangle(x1, y1, x1, y2);
  InkRectangle(x2, y1, x2, y2);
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

namespace {
// The points of the outline in the quarter x, y >= 0 of an ellipse with radii rx, ry; the
// outline is each of them mirrored into all four quarters.
template <typename Visit>
void QuarterEllipse(long rx, long ry, Visit visit) {
  if (ry == 0) {
    // A flat ellipse is the horizontal run through its centre.
    for (long x = 0; x <= rx; ++x) visit(x, 0L);
    return;
  }
  // Midpoint ellipse, with the decision terms scaled by 4 to stay in integers.
  const long rx2 = rx * rx, ry2 = ry * ry;
  long x = 0, y = ry;
  long dx = 0, dy = 2 * rx2 * y;
  long p1 = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (dx < dy) {
    visit(x, y);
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
    visit(x, y);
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
}

long VerticalRadius(long r) {
  return r * 7750 / 10000;
}

// The creatures' small circles, each as the list of its distinct pixels as offsets from
// the centre, made once from the outline above.
constexpr int kLargestListedRadius = 8;
struct ListedCircles {
  struct Circle {
    // A quarter has at most rx + 1 points stepping across and ry + 1 stepping down.
    std::array<int, 4 * (2 * kLargestListedRadius + 2)> offsets{};
    int count = 0;
  };
  std::array<Circle, kLargestListedRadius + 1> circles{};
  ListedCircles() {
    for (int r = 0; r <= kLargestListedRadius; ++r) {
      Circle& circle = circles[static_cast<size_t>(r)];
      QuarterEllipse(r, VerticalRadius(r), [&circle](long x, long y) {
        for (const long py : {y, -y})
          for (const long px : {x, -x}) {
            const int offset = static_cast<int>(py * kScreenWidth + px);
            const auto end = circle.offsets.begin() + circle.count;
            if (std::find(circle.offsets.begin(), end, offset) == end)
              circle.offsets[static_cast<size_t>(circle.count++)] = offset;
          }
      });
      std::sort(circle.offsets.begin(), circle.offsets.begin() + circle.count);
    }
  }
};
const ListedCircles kListedCircles;
}  // namespace

void Framebuffer::DrawCircle(int cx, int cy, int r) {
  if (skipped_) return;
  if (r < 0) r = -r;
  const long rx = r;
  const long ry = VerticalRadius(r);
  // The outline never leaves its radii (x reaches rx only at y = 0); the corners are
  // clipped here, so they fit in an int.
  InkRectangle(static_cast<int>(std::max<long>(cx - rx, -1)),
               static_cast<int>(std::max<long>(cy - ry, -1)),
               static_cast<int>(std::min<long>(cx + rx, kScreenWidth)),
               static_cast<int>(std::min<long>(cy + ry, kScreenHeight)));
  if (r <= kLargestListedRadius && cx - rx >= 0 && cx + rx < kScreenWidth && cy - ry >= 0 &&
      cy + ry < kScreenHeight) {
    const ListedCircles::Circle& circle = kListedCircles.circles[static_cast<size_t>(r)];
    uint8_t* centre = pages_[draw_page_].data() + static_cast<size_t>(cy) * kScreenWidth + cx;
    for (int k = 0; k < circle.count; ++k) centre[circle.offsets[static_cast<size_t>(k)]] = colour_;
  } else {
    QuarterEllipse(rx, ry, [&](long x, long y) {
      Plot(static_cast<int>(cx + x), static_cast<int>(cy + y));
      Plot(static_cast<int>(cx - x), static_cast<int>(cy + y));
      Plot(static_cast<int>(cx + x), static_cast<int>(cy - y));
      Plot(static_cast<int>(cx - x), static_cast<int>(cy - y));
    });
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

// Each code's eight row masks, made once from the font, so a character costs no lookups
// through the font; a blank glyph (the space) costs nothing at all.
struct GlyphMasks {
  std::array<std::array<uint64_t, 8>, 256> rows{};
  std::array<bool, 256> blank{};
  bool blank_outside_printable = true;  // exactly the codes outside '!'..'~' are blank
  GlyphMasks() {
    for (unsigned code = 0; code < 256; ++code) {
      const uint8_t* bits = GlyphRows(static_cast<unsigned char>(code));
      blank[code] = true;
      for (int row = 0; row < 8; ++row) {
        rows[code][static_cast<size_t>(row)] = kRowMasks[bits[row]];
        if (bits[row] != 0) blank[code] = false;
      }
      if (blank[code] != (code <= ' ' || code >= 127)) blank_outside_printable = false;
    }
  }
};
const GlyphMasks kGlyphMasks;
}  // namespace

void Framebuffer::DrawText(int x, int y, std::string_view text) {
  if (skipped_) return;
  const uint64_t ink = 0x0101010101010101ull * colour_;
  size_t next = 0;
  if (y >= 0 && y + kTileSize <= kScreenHeight && x >= 0 && x % kTileSize == 0 &&
      kTileRowTop[kTileRowOf[static_cast<size_t>(y)]] == y &&
      kTileRowTop[kTileRowOf[static_cast<size_t>(y)] + 1u] == y + kTileSize) {
    // On whole cells: most of a frame's text, the panel's rows, mostly as they were.
    const size_t cells = static_cast<size_t>(kScreenWidth - x) / kTileSize;
    const size_t end = std::min(text.size(), cells);
    uint16_t* state = &tiles_[draw_page_][static_cast<size_t>(TileOf(x, y))];
    const auto stale_glyph = static_cast<uint16_t>(kInked | kGlyph | kStale | colour_ << 8);
    const int first_x = x;
    auto cell = [&](size_t k) {
      const auto code = static_cast<unsigned char>(text[k]);
      const uint16_t now = state[k];
      // What the clear left there is this glyph, or the glyph draws nothing (a space):
      // one test, well guessed, for nearly every cell of the panel.
      const bool revived = now == (stale_glyph | code);
      if (revived | kGlyphMasks.blank[code]) {
        state[k] = static_cast<uint16_t>(now & ~(revived ? kStale : 0));
      } else {
        DrawGlyphInCell(first_x + static_cast<int>(k) * kTileSize, y, code, ink);
      }
    };
#if defined(__SSE2__)
    // Eight cells at a time while each is revived or blank, as a panel row's cells are.
    if (kGlyphMasks.blank_outside_printable) {
      const __m128i stale_glyphs = _mm_set1_epi16(static_cast<int16_t>(stale_glyph));
      const __m128i stale = _mm_set1_epi16(static_cast<int16_t>(kStale));
      for (; next + 8 <= end; next += 8) {
        const __m128i codes =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data() + next)),
                              _mm_setzero_si128());
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + next));
        const __m128i revived = _mm_cmpeq_epi16(now, _mm_or_si128(stale_glyphs, codes));
        const __m128i drawn = _mm_and_si128(_mm_cmpgt_epi16(codes, _mm_set1_epi16(' ')),
                                            _mm_cmplt_epi16(codes, _mm_set1_epi16(127)));
        if (_mm_movemask_epi8(_mm_or_si128(revived, _mm_xor_si128(drawn, _mm_set1_epi16(-1)))) !=
            0xFFFF) {
          for (size_t k = next; k < next + 8; ++k) cell(k);
          continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(state + next),
                         _mm_andnot_si128(_mm_and_si128(revived, stale), now));
      }
    }
#endif
    for (; next < end; ++next) cell(next);
    x = first_x + static_cast<int>(end) * kTileSize;
  }
  for (; next < text.size(); ++next, x += kTileSize) {
    const auto code = static_cast<unsigned char>(text[next]);
    if (!kGlyphMasks.blank[code]) DrawLooseGlyph(x, y, code, ink);
  }
  Touch();
}

void Framebuffer::DrawGlyphInCell(int x, int y, unsigned char code, uint64_t ink) {
  uint16_t& state = tiles_[draw_page_][static_cast<size_t>(TileOf(x, y))];
  const auto glyph = static_cast<uint16_t>(kInked | kGlyph | colour_ << 8 | code);
  uint8_t* line = pages_[draw_page_].data() + static_cast<size_t>(y) * kScreenWidth + x;
  const std::array<uint64_t, 8>& masks = kGlyphMasks.rows[code];
  if (state == 0 || (state & kStale)) {
    // Black underneath: each row is the glyph's ink alone, stale pixels overwritten.
    for (int row = 0; row < 8; ++row, line += kScreenWidth) {
      const uint64_t cell = ink & masks[static_cast<size_t>(row)];
      std::memcpy(line, &cell, sizeof cell);
    }
    state = glyph;
    return;
  }
  for (int row = 0; row < 8; ++row, line += kScreenWidth) {
    const uint64_t mask = masks[static_cast<size_t>(row)];
    uint64_t cell;
    std::memcpy(&cell, line, sizeof cell);
    cell = (cell & ~mask) | (ink & mask);
    std::memcpy(line, &cell, sizeof cell);
  }
  state = kInked;
}

void Framebuffer::DrawLooseGlyph(int x, int y, unsigned char code, uint64_t ink) {
  InkRectangle(x, y, x + 7, y + 7);
  if (x >= 0 && x + 8 <= kScreenWidth && y >= 0 && y + 8 <= kScreenHeight) {
    uint8_t* line = pages_[draw_page_].data() + static_cast<size_t>(y) * kScreenWidth + x;
    const std::array<uint64_t, 8>& masks = kGlyphMasks.rows[code];
    for (int row = 0; row < 8; ++row, line += kScreenWidth) {
      const uint64_t mask = masks[static_cast<size_t>(row)];
      if (mask == 0) continue;
      uint64_t cell;
      std::memcpy(&cell, line, sizeof cell);
      cell = (cell & ~mask) | (ink & mask);
      std::memcpy(line, &cell, sizeof cell);
    }
    return;
  }
  const uint8_t* rows = GlyphRows(code);
  for (int row = 0; row < 8; ++row) {
    const uint8_t bits = rows[row];
    if (bits == 0) continue;
    for (int col = 0; col < 8; ++col) {
      if (bits & (0x80 >> col)) Plot(x + col, y + row);
    }
  }
}
