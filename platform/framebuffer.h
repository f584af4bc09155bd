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

  // The pixels as drawn, to be read before the next drawing operation: a page is refreshed
  // by what changed (see below), so this first finishes what its last clear left pending,
  // and a later clear leaves old pixels in memory for a while.
  const PagePixels& Page(int page) const;
  uint8_t Pixel(int page, int x, int y) const {
    if (tiles_[page & 1][TileOf(x, y)] & kStale) return 0;
    return pages_[page & 1][static_cast<size_t>(y) * kScreenWidth + x];
  }
  // Grows whenever the page on view changes (drawn on, cleared, or another page shown),
  // so a window can tell when it must present again.
  uint64_t ShownVersion() const { return shown_version_; }

 private:
  // Each page is kept as 8 x 8 tiles, so that a frame, which clears its page and draws it
  // all again, costs only what it changed. A clear only marks the tiles that hold ink as
  // stale: black as far as anyone can tell, their old pixels still in memory. A stale tile
  // is wiped when something draws on it or the page is read, except where a text puts the
  // very glyph it held back in its cell (the panel's rows, mostly unchanged from one frame
  // to the next): that tile is simply taken back as it stands.
  static constexpr int kTileSize = 8;
  static constexpr int kTileColumns = kScreenWidth / kTileSize;
  // Tile rows run in eights down from the top edge and up from the bottom edge, and meet
  // in one band of 6 at y = 320..325, so text set on either edge's grid of lines fills
  // whole tiles: the panel's rows below the top, its last three lines above the bottom.
  static constexpr int kBandTop = 320;
  static constexpr int kBandBottom = kBandTop + kScreenHeight % kTileSize;
  static constexpr int kTileRows =
      kBandTop / kTileSize + 1 + (kScreenHeight - kBandBottom) / kTileSize;
  static constexpr int kTileCount = kTileColumns * kTileRows;
  static_assert((kScreenHeight - kBandBottom) % kTileSize == 0);
  // The top line of each tile row, and the page's height after the last.
  static constexpr std::array<int, kTileRows + 1> kTileRowTop = [] {
    std::array<int, kTileRows + 1> tops{};
    int top = 0;
    for (int row = 0; row <= kTileRows; ++row) {
      tops[static_cast<size_t>(row)] = top;
      top += top == kBandTop ? kBandBottom - kBandTop : kTileSize;
    }
    return tops;
  }();
  static_assert(kTileRowTop[kTileRows] == kScreenHeight);
  static constexpr std::array<uint8_t, kScreenHeight> kTileRowOf = [] {
    std::array<uint8_t, kScreenHeight> rows{};
    for (int row = 0; row < kTileRows; ++row)
      for (int y = kTileRowTop[static_cast<size_t>(row)];
           y < kTileRowTop[static_cast<size_t>(row) + 1]; ++y)
        rows[static_cast<size_t>(y)] = static_cast<uint8_t>(row);
    return rows;
  }();
  // A tile's state: 0 while all black in memory too. Otherwise kInked, plus kStale once a
  // clear has passed over it. While the tile holds exactly one thing on black, the state
  // also says what, in the colour of bits 8..11: kGlyph, the glyph of the code in bits
  // 0..7 filling the cell; kColumn, a vertical line across the whole tile at the column
  // in bits 0..2 (the panel's divider).
  static constexpr uint16_t kInked = 1u << 12;
  static constexpr uint16_t kGlyph = 1u << 13;
  static constexpr uint16_t kStale = 1u << 14;
  static constexpr uint16_t kColumn = 1u << 15;
  using PageTiles = std::array<uint16_t, kTileCount>;

  static int TileOf(int x, int y) {  // of a point on the screen
    return kTileRowOf[static_cast<size_t>(y)] * kTileColumns + x / kTileSize;
  }
  void Touch() {
    if (draw_page_ == shown_page_) ++shown_version_;
  }
  // Before ink goes on a tile of the drawing page: black it if a clear is pending there.
  void InkTile(int tile) {
    uint16_t& state = tiles_[draw_page_][static_cast<size_t>(tile)];
    if (state & kStale) WipeTile(draw_page_, tile);
    state = kInked;
  }
  void InkRectangle(int x1, int y1, int x2, int y2);  // inclusive, clipped to the screen
  void WipeTile(int page, int tile) const;
  void Plot(int x, int y) {  // on a tile already inked; off-screen points are dropped
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
      pages_[draw_page_][static_cast<size_t>(y) * kScreenWidth + x] = colour_;
  }
  void DrawGlyphInCell(int x, int y, unsigned char code, uint64_t ink);
  void DrawLooseGlyph(int x, int y, unsigned char code, uint64_t ink);
  void DrawColumn(int x, int top, int bottom);  // a vertical line, top <= bottom

  // Reading a page wipes its stale tiles, which changes no pixel anyone can see.
  mutable std::array<PagePixels, kPageCount> pages_{};
  mutable std::array<PageTiles, kPageCount> tiles_{};
  uint8_t colour_ = 15;
  int draw_page_ = 0;
  int shown_page_ = 0;
  uint64_t shown_version_ = 0;
  bool skipped_ = false;
};
