#pragma once
// A chart as a list of shapes in picture coordinates (pixels, y downwards): lines, filled
// areas, dots and text. Laid out once, drawn by each backend in the same way.

#include <string>
#include <vector>

struct Paint {
  double r = 0, g = 0, b = 0, alpha = 1;
};

struct Shape {
  enum class Kind { kLine, kArea, kDot, kText } kind = Kind::kLine;
  Paint paint;
  std::vector<double> xs, ys;  // a line's or an area's points; a dot's centre
  double width = 1;            // a line's; a dot's radius
  std::vector<double> dashes;  // a line's on and off lengths; empty: solid
  int clip = -1;               // index of the drawing's clip rectangle, or -1
  // Text: at (xs[0], ys[0]) on its baseline; anchor 0 at its start, 0.5 its middle, 1 its
  // end; turned by `angle` degrees (-90: upwards).
  std::string text;
  double size = 11;
  double anchor = 0;
  bool bold = false;
  double angle = 0;
};

struct ClipRect {
  double x, y, w, h;
};

struct Drawing {
  double width = 0, height = 0;
  std::vector<ClipRect> clips;
  std::vector<Shape> shapes;
};

struct Chart;
// The chart laid out (outputs/charts.h).
Drawing LayChart(const Chart& chart);

// The width of `text` as the chart's sans-serif font sets it.
double TextWidth(const std::string& text, double size, bool bold);

// The drawing as SVG text: every label a <text> element.
std::string DrawingSvg(const Drawing& drawing);
