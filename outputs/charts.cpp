/*
 * Lays a chart out as shapes and writes it to a file as SVG or PNG. LayChart works down the page
 * from title, subtitle and legend to the grid of panels, and LayPanel scales each panel's values
 * to pixels between round ticks. The shapes collect in a Drawing through Layout, in painting
 * order, and then go either to DrawingSvg or to DrawWithCairo. WriteChart joins these steps and
 * must load cairo first, because the layout measures text with it for both formats.
 */
#include "outputs/charts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "outputs/cairo_library.h"
#include "outputs/chart_drawing.h"
#include "platform/png/png_writer.h"

namespace {

// Twelve colours that stay apart from each other for most readers, and from the grey of
// the axes; past twelve series the line styles take over.
constexpr std::array<Paint, kChartColours> kPalette = {{{0.12, 0.47, 0.71, 1},
                                                        {1.00, 0.50, 0.05, 1},
                                                        {0.17, 0.63, 0.17, 1},
                                                        {0.84, 0.15, 0.16, 1},
                                                        {0.58, 0.40, 0.74, 1},
                                                        {0.55, 0.34, 0.29, 1},
                                                        {0.89, 0.47, 0.76, 1},
                                                        {0.40, 0.40, 0.40, 1},
                                                        {0.74, 0.74, 0.13, 1},
                                                        {0.09, 0.75, 0.81, 1},
                                                        {0.10, 0.10, 0.10, 1},
                                                        {0.55, 0.05, 0.30, 1}}};
// Solid, dashed, dotted, dash-dotted.
const std::vector<std::vector<double>> kLineStyles = {{}, {7, 3}, {1.5, 2.5}, {8, 3, 1.5, 3}};

constexpr double kWidth = 1100;
constexpr double kMargin = 20;
// Room kept inside each panel, around the plot area, for the title, the tick labels and the axis
// titles.
constexpr double kLeft = 78, kRight = 18, kTop = 26, kBottom = 48;

Paint Grey(double level) {
  return {level, level, level, 1};
}

// Negative colours count as 0. The palette repeats after twelve: colour 13 takes the same paint as
// colour 1, and SeriesDashes tells the two apart.
Paint SeriesPaint(int colour, double alpha = 1) {
  Paint p = kPalette[static_cast<size_t>(std::max(colour, 0)) % kPalette.size()];
  p.alpha = alpha;
  return p;
}

// Whole turns through the palette pick the style: colours 0 to 11 are solid, 13 / 12 = 1 is
// dashed, and 48 / 12 = 4 wraps round to solid again.
const std::vector<double>& SeriesDashes(int colour) {
  return kLineStyles[static_cast<size_t>(std::max(colour, 0)) / kPalette.size() %
                     kLineStyles.size()];
}

// The drawing under construction.
class Layout {
 public:
  explicit Layout(Drawing& d) : d_(d) {}
  void Text(double x, double y, const std::string& text, double size, double anchor, Paint paint,
            bool bold = false, double angle = 0) {
    Shape s;
    s.kind = Shape::Kind::kText;
    s.xs = {x};
    s.ys = {y};
    s.text = text;
    s.size = size;
    s.anchor = anchor;
    s.paint = paint;
    s.bold = bold;
    s.angle = angle;
    d_.shapes.push_back(std::move(s));
  }
  void Line(std::vector<double> xs, std::vector<double> ys, double width, Paint paint,
            const std::vector<double>& dashes = {}, int clip = -1) {
    Shape s;
    s.kind = Shape::Kind::kLine;
    s.xs = std::move(xs);
    s.ys = std::move(ys);
    s.width = width;
    s.paint = paint;
    s.dashes = dashes;
    s.clip = clip;
    d_.shapes.push_back(std::move(s));
  }
  void Area(std::vector<double> xs, std::vector<double> ys, Paint paint, int clip = -1) {
    Shape s;
    s.kind = Shape::Kind::kArea;
    s.xs = std::move(xs);
    s.ys = std::move(ys);
    s.paint = paint;
    s.clip = clip;
    d_.shapes.push_back(std::move(s));
  }
  void Dot(double x, double y, double radius, Paint paint, int clip) {
    Shape s;
    s.kind = Shape::Kind::kDot;
    s.xs = {x};
    s.ys = {y};
    s.width = radius;
    s.paint = paint;
    s.clip = clip;
    d_.shapes.push_back(std::move(s));
  }
  // Returns the index that shapes pass as their clip, so rectangles must only ever be appended.
  int Clip(double x, double y, double w, double h) {
    d_.clips.push_back({x, y, w, h});
    return static_cast<int>(d_.clips.size()) - 1;
  }

 private:
  Drawing& d_;
};

// Starts inverted, with low above high, so the first finite value sets both ends. Call Settle once
// every value is in and before the range is used for scaling.
struct Range {
  double low = INFINITY, high = -INFINITY;
  void Add(double v) {
    // One NaN or infinity would otherwise spoil the scale of the whole panel.
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  void Settle() {
    // Nothing was added, so the ends are still inverted; 0 to 1 gives an empty panel usable axes.
    if (!(low <= high)) low = 0, high = 1;
    // A flat series has no height to scale by, so the range is widened by 5 percent of its size,
    // at least 0.05, each way: a lone 50 becomes 47.5 to 52.5.
    if (high - low < 1e-12 * std::max(1.0, std::fabs(high))) {
      const double pad = std::max(1.0, std::fabs(high)) * 0.05;
      low -= pad;
      high += pad;
    }
  }
};

// Words of `text` broken into lines no wider than `width`, at ", " first, else at blanks.
std::vector<std::string> Wrapped(const std::string& text, double size, double width) {
  std::vector<std::string> pieces;
  // The test is <= so that an empty text still yields one, empty, line.
  for (size_t from = 0; from <= text.size();) {
    size_t at = text.find(", ", from);
    if (at == std::string::npos) at = text.size();
    // The comma stays with its piece and the blank after it is dropped, to be put back when pieces
    // are joined: "a, b" splits into "a," and "b".
    pieces.push_back(text.substr(from, at - from + (at < text.size() ? 1 : 0)));
    from = at + 2;
  }
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    // Greedy filling: a piece joins the last line if the result still fits, else it starts a new
    // one. A piece too wide by itself is kept whole on its own line.
    const std::string joined = lines.empty() ? piece : lines.back() + " " + piece;
    if (!lines.empty() && TextWidth(joined, size, false) <= width)
      lines.back() = joined;
    else
      lines.push_back(piece);
  }
  return lines;
}

// The ranges of the panels' values.
void AddRanges(const ChartPanel& panel, Range& xs, Range& ys) {
  for (const ChartSeries& s : panel.series) {
    for (const double v : s.x) xs.Add(v);
    for (const double v : s.y) ys.Add(v);
    for (const double v : s.low) ys.Add(v);
    for (const double v : s.high) ys.Add(v);
  }
}

// Draws back to front: grid and labels, frame, bands, then dots and lines. The ranges come by
// value because Settle changes them, and each series needs a y for every x.
void LayPanel(Layout& out, const ChartPanel& panel, const std::string& x_title, double x0,
              double y0, double w, double h, size_t series_count, Range xs, Range ys) {
  xs.Settle();
  ys.Settle();
  const std::vector<double> xt = RoundTicks(xs.low, xs.high, w > 400 ? 6 : 4);
  const std::vector<double> yt = RoundTicks(ys.low, ys.high, 5);
  const double ax = x0 + kLeft, ay = y0 + kTop, aw = w - kLeft - kRight, ah = h - kTop - kBottom;
  // The axes run from the first to the last tick, not from the lowest to the highest value.
  // RoundTicks gives at least two ticks, so the divisions below have a distance to divide by.
  const double xl = xt.front(), xh = xt.back(), yl = yt.front(), yh = yt.back();
  const auto px = [&](double v) { return ax + (v - xl) / (xh - xl) * aw; };
  // Picture y grows downwards, so values are measured up from the bottom edge: yl lands on ay + ah
  // and yh on ay.
  const auto py = [&](double v) { return ay + ah - (v - yl) / (yh - yl) * ah; };

  out.Text(ax, y0 + 17, panel.title, 13, 0, Grey(0.1), true);
  for (const double v : yt) {
    // A line one pixel wide centred on a half coordinate fills exactly one row of pixels; on a
    // whole one it would blur over two.
    const double y = std::round(py(v)) + 0.5;
    out.Line({ax, ax + aw}, {y, y}, 1, Grey(0.9));
    out.Text(ax - 6, py(v) + 4, TickText(v, yt.size() > 1 ? yt[1] - yt[0] : 1), 10, 1, Grey(0.25));
  }
  for (const double v : xt) {
    const double x = std::round(px(v)) + 0.5;
    out.Line({x, x}, {ay, ay + ah}, 1, Grey(0.9));
    out.Text(px(v), ay + ah + 15, TickText(v, xt.size() > 1 ? xt[1] - xt[0] : 1), 10, 0.5,
             Grey(0.25));
  }
  out.Line({ax + 0.5, ax + aw + 0.5, ax + aw + 0.5, ax + 0.5, ax + 0.5},
           {ay + 0.5, ay + 0.5, ay + ah + 0.5, ay + ah + 0.5, ay + 0.5}, 1, Grey(0.3));
  out.Text(ax + aw / 2, ay + ah + 34, x_title, 11, 0.5, Grey(0.2));
  out.Text(x0 + 16, ay + ah / 2, panel.y_title, 11, 0.5, Grey(0.2), false, -90);

  // Bands, dots and lines are cut at the plot area, while the labels and the frame above stay
  // unclipped.
  const int clip = out.Clip(ax, ay, aw, ah);
  // Many bands over each other stay readable only when each is faint.
  const double band_alpha = series_count <= 2 ? 0.18 : series_count <= 4 ? 0.12 : 0.08;
  for (const ChartSeries& s : panel.series) {
    // Only a series with both bounds for every point gets a band; this also skips those whose low
    // and high are empty.
    if (s.low.size() == s.x.size() && s.high.size() == s.x.size() && !s.x.empty()) {
      std::vector<double> bx, by;
      for (size_t i = 0; i < s.x.size(); ++i) {
        bx.push_back(px(s.x[i]));
        by.push_back(py(s.high[i]));
      }
      // The outline runs forward along the high values and back along the low ones, so two points
      // give high 0, high 1, low 1, low 0. The decrement sits in the test because i is unsigned
      // and could never drop below zero.
      for (size_t i = s.x.size(); i-- > 0;) {
        bx.push_back(px(s.x[i]));
        by.push_back(py(s.low[i]));
      }
      out.Area(std::move(bx), std::move(by), SeriesPaint(s.colour, band_alpha), clip);
    }
  }
  // A second pass, so that no band covers the line of another series.
  for (const ChartSeries& s : panel.series) {
    std::vector<double> lx, ly;
    for (size_t i = 0; i < s.x.size(); ++i) {
      lx.push_back(px(s.x[i]));
      ly.push_back(py(s.y[i]));
    }
    // Dots mark the points while they are few, and are the only visible trace of a series with a
    // single point. They read lx and ly, so they must come before the move into Line below.
    if (s.x.size() < 40) {
      for (size_t i = 0; i < s.x.size(); ++i)
        out.Dot(lx[i], ly[i], 2.2, SeriesPaint(s.colour), clip);
    }
    out.Line(std::move(lx), std::move(ly), 1.6, SeriesPaint(s.colour), SeriesDashes(s.colour),
             clip);
  }
}

}  // namespace

// The running y is the baseline of the next text, and each block moves it down by its own height.
// The picture's height is therefore known only at the end.
Drawing LayChart(const Chart& chart) {
  Drawing d;
  d.width = kWidth;
  Layout out(d);
  out.Text(kMargin, 30, chart.title, 18, 0, Grey(0.05), true);
  double y = 52;
  for (const std::string& line : Wrapped(chart.subtitle, 11, kWidth - 2 * kMargin)) {
    out.Text(kMargin, y, line, 11, 0, Grey(0.3));
    y += 16;
  }
  if (!chart.empty_note.empty()) {
    d.height = y + 250;
    out.Text(kWidth / 2, y + 125, chart.empty_note, 16, 0.5, Grey(0.3));
    return d;
  }
  // The legend: each series once, in the order of its look, wrapped to the width.
  std::vector<const ChartSeries*> legend;
  // The entries point into the chart's own series, which outlive this list. A series that recurs
  // in several panels with the same name and colour is listed once.
  for (const ChartPanel& panel : chart.panels) {
    for (const ChartSeries& s : panel.series) {
      const bool known = std::any_of(legend.begin(), legend.end(), [&](const ChartSeries* l) {
        return l->name == s.name && l->colour == s.colour;
      });
      if (!known) legend.push_back(&s);
    }
  }
  // Stable, so that series of equal colour keep the order in which the panels first show them.
  std::stable_sort(legend.begin(), legend.end(), [](const ChartSeries* a, const ChartSeries* b) {
    return a->colour < b->colour;
  });
  y += 10;
  double x = kMargin;
  for (const ChartSeries* s : legend) {
    // 24 pixels of sample line and a gap of 6 come before the name.
    const double entry = 30 + TextWidth(s->name, 11, false);
    // The first test keeps an entry wider than the whole row from leaving an empty row above it.
    if (x > kMargin && x + entry > kWidth - kMargin) {
      x = kMargin;
      y += 18;
    }
    out.Line({x, x + 24}, {y - 4, y - 4}, 2.2, SeriesPaint(s->colour), SeriesDashes(s->colour));
    out.Text(x + 30, y, s->name, 11, 0, Grey(0.15));
    x += entry + 22;
  }
  if (!chart.band_note.empty()) {
    y += 18;
    out.Text(kMargin, y, chart.band_note, 10, 0, Grey(0.4));
  }
  const double header = y + 12;
  const int columns = std::max(1, chart.columns);
  const double w = kWidth / columns;
  const double panel_height = columns <= 2 ? 250 : 230;
  // Division rounded up: 5 panels in 2 columns give (5 + 2 - 1) / 2 = 3 rows.
  const size_t rows =
      (chart.panels.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
  for (size_t i = 0; i < chart.panels.size(); ++i) {
    const double px = static_cast<double>(i % static_cast<size_t>(columns)) * w;
    const double py = header + static_cast<double>(i / static_cast<size_t>(columns)) * panel_height;
    Range xs, ys;
    const size_t row = i / static_cast<size_t>(columns);
    for (size_t k = 0; k < chart.panels.size(); ++k) {
      // A panel takes its ranges from its own series, or from every panel of its row when the axis
      // is shared. Sharing pools the horizontal range as well as the vertical one.
      if (k == i || (chart.rows_share_axis && k / static_cast<size_t>(columns) == row)) {
        AddRanges(chart.panels[k], xs, ys);
      }
    }
    // The legend's size stands for the number of series, so band strength is the same in every
    // panel.
    LayPanel(out, chart.panels[i], chart.x_title, px, py, w, panel_height, legend.size(), xs, ys);
  }
  d.height = header + static_cast<double>(rows) * panel_height + 10;
  return d;
}

namespace {

// The chart's font, for measuring and for drawing in cairo.
void SelectFont(cairo_t* cr, double size, bool bold) {
  Cairo().select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  Cairo().set_font_size(cr, size);
}

void Source(cairo_t* cr, const Paint& p) {
  Cairo().set_source_rgba(cr, p.r, p.g, p.b, p.alpha);
}

void Path(cairo_t* cr, const Shape& s) {
  for (size_t i = 0; i < s.xs.size(); ++i) {
    if (i == 0)
      Cairo().move_to(cr, s.xs[i], s.ys[i]);
    else
      Cairo().line_to(cr, s.xs[i], s.ys[i]);
  }
}

// Each shape is drawn between save and restore, since a cairo clip can only shrink and a text's
// shift and turn would otherwise carry over to the next shape.
void DrawWithCairo(cairo_t* cr, const Drawing& d) {
  Cairo().set_source_rgb(cr, 1, 1, 1);
  Cairo().paint(cr);
  for (const Shape& s : d.shapes) {
    Cairo().save(cr);
    if (s.clip >= 0) {
      const ClipRect& c = d.clips[static_cast<size_t>(s.clip)];
      Cairo().rectangle(cr, c.x, c.y, c.w, c.h);
      // Clipping also clears the path, so the rectangle does not become part of the shape drawn
      // next.
      Cairo().clip(cr);
    }
    Source(cr, s.paint);
    switch (s.kind) {
      case Shape::Kind::kLine:
        Path(cr, s);
        Cairo().set_line_width(cr, s.width);
        Cairo().set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // A count of zero switches dashing off, which is how a solid line is drawn.
        Cairo().set_dash(cr, s.dashes.data(), static_cast<int>(s.dashes.size()), 0);
        Cairo().stroke(cr);
        break;
      case Shape::Kind::kArea:
        Path(cr, s);
        Cairo().close_path(cr);
        Cairo().fill(cr);
        break;
      case Shape::Kind::kDot:
        Cairo().arc(cr, s.xs[0], s.ys[0], s.width, 0, 2 * std::numbers::pi);
        Cairo().fill(cr);
        break;
      case Shape::Kind::kText: {
        SelectFont(cr, s.size, s.bold);
        cairo_text_extents_t extents;
        Cairo().text_extents(cr, s.text.c_str(), &extents);
        // The origin moves to the anchor point before the turn, so the text rotates about that
        // point. The start is then set back along the turned baseline: with anchor 0.5 and an
        // advance of 40, the text begins at -20.
        Cairo().translate(cr, s.xs[0], s.ys[0]);
        Cairo().rotate(cr, s.angle * std::numbers::pi / 180);
        Cairo().move_to(cr, -s.anchor * extents.x_advance, 0);
        Cairo().show_text(cr, s.text.c_str());
        break;
      }
    }
    Cairo().restore(cr);
  }
}

}  // namespace

// One pixel is enough of a surface, as nothing is drawn on it. The result is the advance, not the
// inked width, so blanks at the ends count, and DrawWithCairo anchors text by the same measure.
double TextWidth(const std::string& text, double size, bool bold) {
  // A context of its own each time: one kept for the process would hold the font's caches
  // past its end.
  cairo_surface_t* surface = Cairo().image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = Cairo().create(surface);
  SelectFont(cr, size, bold);
  cairo_text_extents_t extents;
  Cairo().text_extents(cr, text.c_str(), &extents);
  Cairo().destroy(cr);
  Cairo().surface_destroy(surface);
  return extents.x_advance;
}

// Looks repeat after 12 colours times 4 styles: 0 and 48 are alike, while 1 and 13 share a colour
// but differ in dashes.
bool SeriesLookAlike(int colour_a, int colour_b) {
  const size_t styles = kPalette.size() * kLineStyles.size();
  return static_cast<size_t>(colour_a) % styles == static_cast<size_t>(colour_b) % styles;
}

// The rough spacing is split into a power of ten and a factor from 1 to 10, which is then rounded
// to 1, 2, 5 or 10. For 3 to 47 with target 5 the spacing is 8.8, the step 10, and the ticks run
// from 0 to 50.
std::vector<double> RoundTicks(double low, double high, int target) {
  if (!(high > low)) high = low + 1;
  const double raw = (high - low) / std::max(1, target);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / magnitude;
  const double step = (r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * magnitude;
  std::vector<double> ticks;
  // The slack absorbs rounding in the division: 0.3 / 0.1 comes out just below 3, and a plain
  // floor would add a needless tick at 0.2.
  const double first = std::floor(low / step + 1e-9);
  const double last = std::ceil(high / step - 1e-9);
  // Ticks are multiples of the step rather than a running sum, so rounding errors do not build up.
  for (double k = first; k <= last && ticks.size() < 100; k += 1) {
    const double v = k * step;
    ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  }
  // LayPanel divides by the distance between the first and last tick, so there must be two.
  if (ticks.size() < 2) ticks.push_back(ticks.back() + step);
  return ticks;
}

// A step of 0.05 gives -log10 = 1.3, rounded up to 2 decimals; steps of 1 or more need none. The
// slack keeps an exact power such as 0.001 from gaining a decimal through rounding.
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

// Has the signature of cairo's stream callback, and is also called directly for SVG text. Only the
// first failure is kept as the cause, with EIO standing in where fwrite leaves errno unset.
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

Status WriteChart(const Chart& chart, const std::string& path, const WholeFileAbandon& abandon) {
  // The ending is matched by exact case, so "a.SVG" is written as PNG.
  const bool svg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
  // The chart library measures the text, for an SVG too.
  if (std::string missing = LoadCairo(); !missing.empty()) return Status::Failure(missing);
  const Drawing drawing = LayChart(chart);
  return WriteWholeFile(
      path,
      [&](std::FILE* file) -> Status {
        ChartFile out;
        out.file = file;
        cairo_status_t status = CAIRO_STATUS_SUCCESS;
        if (svg) {
          const std::string text = DrawingSvg(drawing);
          // The returned status can be ignored here, because a failed write leaves its cause in
          // out.
          WriteToFile(&out, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<unsigned int>(text.size()));
        } else {
          cairo_surface_t* surface =
              Cairo().image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(drawing.width),
                                           static_cast<int>(std::ceil(drawing.height)));
          cairo_t* cr = Cairo().create(surface);
          DrawWithCairo(cr, drawing);
          // Cairo keeps the first error in the context and ignores later drawing calls, so one
          // check after all the shapes is enough. It must be read before the context is destroyed.
          status = Cairo().status(cr);
          Cairo().destroy(cr);
          if (status == CAIRO_STATUS_SUCCESS) {
            status = Cairo().surface_write_to_png_stream(surface, WriteToFile, &out);
          }
          Cairo().surface_finish(surface);
          if (status == CAIRO_STATUS_SUCCESS) status = Cairo().surface_status(surface);
          Cairo().surface_destroy(surface);
        }
        errno = 0;
        // Small writes may still sit in the stdio buffer; flushing brings out a full disk while it
        // can still be reported.
        if (out.cause == 0 && std::fflush(file) != 0) out.cause = errno != 0 ? errno : EIO;
        // The system's cause goes first, since cairo would only report that writing failed.
        if (out.cause != 0) return Status::Failure(std::strerror(out.cause));
        if (status != CAIRO_STATUS_SUCCESS)
          return Status::Failure(Cairo().status_to_string(status));
        return Status();
      },
      abandon);
}
