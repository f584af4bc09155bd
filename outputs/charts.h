#pragma once
// Charts of how an evolution went: a panel per quantity, since the genes' scales differ
// too much for one axis, ticks at round values, axis titles, a legend that wraps, and the
// settings in the title. A chart is laid out once as a drawing (outputs/chart_drawing.h)
// and drawn by two backends: cairo for PNG, and the project's own SVG writer, whose text
// stays text that can be searched and edited.

#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/whole_file.h"

struct ChartSeries {
  std::string name;  // in the legend
  // Its look: the palette's colour (colour % 12), then, past twelve, a line style of its
  // own (colour / 12), so no two of up to 48 series look alike.
  int colour = 0;
  std::vector<double> x, y;
  // A band around the line from `low` to `high` at each point (both empty for none).
  std::vector<double> low, high;
};

struct ChartPanel {
  std::string title;    // above the panel ("Spd")
  std::string y_title;  // along its vertical axis, with the unit ("Spd (pixels per frame)")
  std::vector<ChartSeries> series;
};

struct Chart {
  std::string title;
  std::string subtitle;   // the settings; wraps at ", " where it is too long
  std::string x_title;    // "generation"
  std::string band_note;  // what the bands show, under the legend; "" for none
  std::vector<ChartPanel> panels;
  int columns = 2;  // panels a row (facets: one a value)
  // The panels of a row share their vertical axis (facets: one quantity a row), so that
  // their lines compare at a glance.
  bool rows_share_axis = false;
  // When set, the picture says this in place of the panels (a run with nothing to chart).
  std::string empty_note;
};

// Writes the chart to `path`: SVG when the name ends in ".svg", PNG otherwise, by the rule
// of every whole file (platform/whole_file.h: never half written). A failure carries the
// reason (the system's, such as "No space left on device"); `abandon` as for WriteWholeFile.
Status WriteChart(const Chart& chart, const std::string& path,
                  const WholeFileAbandon& abandon = {});

// Round tick values covering [low, high], about `target` of them: 1, 2 or 5 times a power
// of ten apart. The first is at or below low, the last at or above high.
std::vector<double> RoundTicks(double low, double high, int target);
// A tick's label with just the decimals its spacing needs.
std::string TickText(double value, double step);

// The palette's number of colours, and whether two series of a chart look alike.
inline constexpr int kChartColours = 12;
bool SeriesLookAlike(int colour_a, int colour_b);
