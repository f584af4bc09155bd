/*
 * Draws the gene averages of a list of generation rows as four curves and writes the page as a
 * PNG. MakeScale first finds the range of all finite averages, and the resulting Scale then turns
 * row indexes and values into pixels for both the axes and the curves, which keeps them aligned.
 * The drawing order matters: later strokes cover earlier ones, so the curves come after the run
 * marks, the axes and the labels.
 */
#include "tools/plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/framebuffer.h"
#include "platform/png_writer.h"

namespace {

// The plot area in page pixels.
constexpr int kLeft = 72, kRight = 624, kTop = 28, kBottom = 318;
constexpr int kAxisColour = 7, kTextColour = 15, kRunColour = 8;
// Colours of Spd, Acc, Dll and Cll: those of the program's palette that read best on black.
constexpr std::array<int, 4> kGeneColours = {14, 11, 10, 12};
constexpr std::array<const char*, 4> kGeneNames = {"Spd", "Acc", "Dll", "Cll"};

// A longer text is cut to 39 characters by snprintf instead of overrunning the buffer.
std::string Fixed2(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

struct Scale {
  double low = 0, high = 1;
  size_t count = 1;

  // Spreads the rows evenly from kLeft to kRight: of 5 rows, row 1 lands at 72 + 552 * 1 / 4 =
  // 210. A single row goes to the middle, 348, which also avoids a division by 0.
  int X(size_t i) const {
    if (count < 2) return (kLeft + kRight) / 2;
    return kLeft +
           static_cast<int>(std::lround(static_cast<double>(kRight - kLeft) *
                                        static_cast<double>(i) / static_cast<double>(count - 1)));
  }
  // Page rows count downwards, so low maps to kBottom and high to kTop. It needs high above low,
  // which MakeScale sees to.
  int Y(double value) const {
    const double t = (value - low) / (high - low);
    return kBottom - static_cast<int>(std::lround(t * (kBottom - kTop)));
  }
};

Scale MakeScale(const std::vector<GenerationRow>& rows) {
  Scale scale;
  scale.count = rows.size();
  double low = INFINITY, high = -INFINITY;
  for (const GenerationRow& row : rows) {
    for (const double v : row.averages) {
      // One infinite average would stretch the range until no other value could be told apart.
      if (!std::isfinite(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // Without a finite value low is still above high, and the range becomes 0 to 1.
  if (!(low <= high)) low = 0, high = 1;
  // A flat range would make Y divide by 0. If every value is 3, the range becomes 2 to 4 here and
  // 1.9 to 4.1 after the padding.
  if (high - low < 1e-9) low -= 1, high += 1;
  const double pad = (high - low) * 0.05;
  scale.low = low - pad;
  scale.high = high + pad;
  return scale;
}

void DrawFrameAndLabels(Framebuffer& fb, const Scale& scale,
                        const std::vector<GenerationRow>& rows) {
  fb.SetColour(kTextColour);
  fb.DrawText(8, 6, "Gene averages by generation");
  for (size_t k = 0; k < kGeneNames.size(); ++k) {
    const int x = 392 + static_cast<int>(k) * 62;
    fb.SetColour(kGeneColours[k]);
    fb.DrawLine(x, 9, x + 16, 9);
    fb.DrawLine(x, 10, x + 16, 10);
    fb.DrawText(x + 22, 6, kGeneNames[k]);
  }
  fb.SetColour(kAxisColour);
  fb.DrawLine(kLeft, kTop, kLeft, kBottom);
  fb.DrawLine(kLeft, kBottom, kRight, kBottom);
  for (int i = 0; i <= 4; ++i) {
    const double value = scale.low + (scale.high - scale.low) * i / 4.0;
    const int y = scale.Y(value);
    fb.SetColour(kAxisColour);
    fb.DrawLine(kLeft - 4, y, kLeft, y);
    const std::string text = Fixed2(value);
    fb.SetColour(kTextColour);
    // Right-aligned at 8 pixels a character: "12.50" starts at 72 - 8 - 40 = 24.
    fb.DrawText(kLeft - 8 - 8 * static_cast<int>(text.size()), y - 4, text);
  }
  const size_t ticks = std::min<size_t>(rows.size(), 8);
  for (size_t t = 0; t < ticks; ++t) {
    // At most 8 ticks, the first and the last row always among them: 20 rows give 0, 2, 5, 8, 10,
    // 13, 16 and 19.
    const size_t i = ticks < 2 ? 0 : t * (rows.size() - 1) / (ticks - 1);
    const int x = scale.X(i);
    fb.SetColour(kAxisColour);
    fb.DrawLine(x, kBottom, x, kBottom + 4);
    const std::string text = std::to_string(i);
    fb.SetColour(kTextColour);
    fb.DrawText(x - 4 * static_cast<int>(text.size()), kBottom + 8, text);
  }
  fb.DrawText((kLeft + kRight) / 2 - 40, 338, "generation");
}

}  // namespace

std::string WriteGenerationPlot(const std::string& path, const std::vector<GenerationRow>& rows) {
  auto fb = std::make_unique<Framebuffer>();
  fb->Reset();
  const Scale scale = MakeScale(rows);
  // A new run starts its generations again from 0: a dotted line marks where.
  fb->SetColour(kRunColour);
  // Row 0 needs no mark, as it lies at the left edge.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].generation != 0) continue;
    for (int y = kTop; y < kBottom; y += 2) fb->PutPixel(scale.X(i), y);
  }
  DrawFrameAndLabels(*fb, scale, rows);
  for (size_t k = 0; k < kGeneColours.size(); ++k) {
    fb->SetColour(kGeneColours[k]);
    for (size_t i = 0; i < rows.size(); ++i) {
      const double v = rows[i].averages[k];
      if (!std::isfinite(v)) continue;
      const int x = scale.X(i), y = scale.Y(v);
      // Only two finite neighbours are joined, so a value that is not finite leaves a gap in the
      // curve.
      if (i > 0 && std::isfinite(rows[i - 1].averages[k])) {
        fb->DrawLine(scale.X(i - 1), scale.Y(rows[i - 1].averages[k]), x, y);
      }
      // With few rows each point gets a circle; for a single row it is the only mark, as there is
      // no line to draw.
      if (rows.size() < 60) fb->DrawCircle(x, y, 2);
    }
  }
  return WritePagePng(path, fb->Page(0));
}
