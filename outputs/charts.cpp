#include "outputs/charts.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "platform/png/png_writer.h"

namespace {

struct Rgb {
  double r, g, b;
};
// Colours that stay apart from each other for most readers.
constexpr std::array<Rgb, 10> kPalette = {{{0.12, 0.47, 0.71},
                                           {1.00, 0.50, 0.05},
                                           {0.17, 0.63, 0.17},
                                           {0.84, 0.15, 0.16},
                                           {0.58, 0.40, 0.74},
                                           {0.55, 0.34, 0.29},
                                           {0.89, 0.47, 0.76},
                                           {0.50, 0.50, 0.50},
                                           {0.74, 0.74, 0.13},
                                           {0.09, 0.75, 0.81}}};

constexpr double kWidth = 1100;
constexpr double kHeader = 96;
constexpr double kPanelHeight = 250;
constexpr int kColumns = 2;
constexpr double kLeft = 78, kRight = 18, kTop = 26, kBottom = 44;

void SetColour(cairo_t* cr, int index, double alpha = 1) {
  const Rgb& c = kPalette[static_cast<size_t>(index) % kPalette.size()];
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void Text(cairo_t* cr, double x, double y, const std::string& text, double size, double align,
          bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - align * extents.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

struct Range {
  double low = INFINITY, high = -INFINITY;
  void Add(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  void Settle() {
    if (!(low <= high)) low = 0, high = 1;
    if (high - low < 1e-12 * std::max(1.0, std::fabs(high))) {
      const double pad = std::max(1.0, std::fabs(high)) * 0.05;
      low -= pad;
      high += pad;
    }
  }
};

void DrawPanel(cairo_t* cr, const ChartPanel& panel, const std::string& x_title, double x0,
               double y0, double w, double h) {
  Range xs, ys;
  for (const ChartSeries& s : panel.series) {
    for (const double v : s.x) xs.Add(v);
    for (const double v : s.y) ys.Add(v);
    for (const double v : s.low) ys.Add(v);
    for (const double v : s.high) ys.Add(v);
  }
  xs.Settle();
  ys.Settle();
  const std::vector<double> xt = RoundTicks(xs.low, xs.high, 6);
  const std::vector<double> yt = RoundTicks(ys.low, ys.high, 5);
  const double ax = x0 + kLeft, ay = y0 + kTop, aw = w - kLeft - kRight, ah = h - kTop - kBottom;
  const double xl = xt.front(), xh = xt.back(), yl = yt.front(), yh = yt.back();
  const auto px = [&](double v) { return ax + (v - xl) / (xh - xl) * aw; };
  const auto py = [&](double v) { return ay + ah - (v - yl) / (yh - yl) * ah; };

  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, ax, y0 + 17, panel.title, 13, 0, true);
  // Grid and ticks.
  cairo_set_line_width(cr, 1);
  for (const double v : yt) {
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_move_to(cr, ax, std::round(py(v)) + 0.5);
    cairo_line_to(cr, ax + aw, std::round(py(v)) + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    Text(cr, ax - 6, py(v) + 4, TickText(v, yt.size() > 1 ? yt[1] - yt[0] : 1), 10, 1);
  }
  for (const double v : xt) {
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_move_to(cr, std::round(px(v)) + 0.5, ay);
    cairo_line_to(cr, std::round(px(v)) + 0.5, ay + ah);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    Text(cr, px(v), ay + ah + 15, TickText(v, xt.size() > 1 ? xt[1] - xt[0] : 1), 10, 0.5);
  }
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_rectangle(cr, ax + 0.5, ay + 0.5, aw, ah);
  cairo_stroke(cr);
  Text(cr, ax + aw / 2, ay + ah + 34, x_title, 11, 0.5);
  cairo_save(cr);
  cairo_move_to(cr, 0, 0);
  cairo_translate(cr, x0 + 16, ay + ah / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  Text(cr, 0, 0, panel.y_title, 11, 0.5);
  cairo_restore(cr);

  cairo_save(cr);
  cairo_rectangle(cr, ax, ay, aw, ah);
  cairo_clip(cr);
  for (const ChartSeries& s : panel.series) {
    if (s.low.size() == s.x.size() && s.high.size() == s.x.size() && !s.x.empty()) {
      SetColour(cr, s.colour, 0.18);
      for (size_t i = 0; i < s.x.size(); ++i) {
        if (i == 0)
          cairo_move_to(cr, px(s.x[i]), py(s.high[i]));
        else
          cairo_line_to(cr, px(s.x[i]), py(s.high[i]));
      }
      for (size_t i = s.x.size(); i-- > 0;) cairo_line_to(cr, px(s.x[i]), py(s.low[i]));
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    SetColour(cr, s.colour);
    cairo_set_line_width(cr, 1.6);
    for (size_t i = 0; i < s.x.size(); ++i) {
      if (i == 0)
        cairo_move_to(cr, px(s.x[i]), py(s.y[i]));
      else
        cairo_line_to(cr, px(s.x[i]), py(s.y[i]));
    }
    cairo_stroke(cr);
    if (s.x.size() < 40) {
      for (size_t i = 0; i < s.x.size(); ++i) {
        cairo_arc(cr, px(s.x[i]), py(s.y[i]), 2.2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
      }
    }
  }
  cairo_restore(cr);
}

void DrawChart(cairo_t* cr, const Chart& chart, double height) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  Text(cr, 20, 30, chart.title, 18, 0, true);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  Text(cr, 20, 52, chart.subtitle, 11, 0);
  if (!chart.empty_note.empty()) {
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    Text(cr, kWidth / 2, height / 2, chart.empty_note, 16, 0.5);
    return;
  }
  // The legend: each series of the first panel, in order.
  double x = 20;
  const double y = 80;
  if (!chart.panels.empty()) {
    for (const ChartSeries& s : chart.panels.front().series) {
      SetColour(cr, s.colour);
      cairo_rectangle(cr, x, y - 9, 18, 10);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
      Text(cr, x + 24, y, s.name, 11, 0);
      cairo_text_extents_t e;
      cairo_text_extents(cr, s.name.c_str(), &e);
      x += 24 + e.x_advance + 22;
    }
  }
  if (!chart.band_note.empty()) {
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    Text(cr, kWidth - 20, y, chart.band_note, 10, 1);
  }
  const double w = kWidth / kColumns;
  for (size_t i = 0; i < chart.panels.size(); ++i) {
    const double px = static_cast<double>(i % kColumns) * w;
    const double py = kHeader + static_cast<double>(i / kColumns) * kPanelHeight;
    DrawPanel(cr, chart.panels[i], chart.x_title, px, py, w, kPanelHeight);
  }
}

}  // namespace

std::vector<double> RoundTicks(double low, double high, int target) {
  if (!(high > low)) high = low + 1;
  const double raw = (high - low) / std::max(1, target);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / magnitude;
  const double step = (r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * magnitude;
  std::vector<double> ticks;
  const double first = std::floor(low / step + 1e-9);
  const double last = std::ceil(high / step - 1e-9);
  for (double k = first; k <= last && ticks.size() < 100; k += 1) {
    const double v = k * step;
    ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  }
  if (ticks.size() < 2) ticks.push_back(ticks.back() + step);
  return ticks;
}

std::string TickText(double value, double step) {
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 10), value);
  return text;
}

namespace {

// The file a surface writes to, with the cause of its first failure.
struct ChartFile {
  std::FILE* file = nullptr;
  int cause = 0;
};

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<ChartFile*>(closure);
  errno = 0;
  if (std::fwrite(data, 1, length, out->file) != length) {
    if (out->cause == 0) out->cause = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string WriteChart(const Chart& chart, const std::string& path) {
  const bool svg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
  const size_t rows =
      chart.empty_note.empty() ? (chart.panels.size() + kColumns - 1) / kColumns : 1;
  const double height = kHeader + static_cast<double>(rows) * kPanelHeight + 10;
  return WritePictureFile(path, [&](std::FILE* file) -> std::string {
    ChartFile out;
    out.file = file;
    cairo_surface_t* surface =
        svg ? cairo_svg_surface_create_for_stream(WriteToFile, &out, kWidth, height)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kWidth),
                                         static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    DrawChart(cr, chart, height);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (!svg && status == CAIRO_STATUS_SUCCESS) {
      status = cairo_surface_write_to_png_stream(surface, WriteToFile, &out);
    }
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    errno = 0;
    if (out.cause == 0 && std::fflush(file) != 0) out.cause = errno != 0 ? errno : EIO;
    if (out.cause != 0) return std::strerror(out.cause);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return "";
  });
}
