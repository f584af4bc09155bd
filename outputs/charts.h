#pragma once
// Charts of how an evolution went, drawn with cairo as vector (SVG) or raster (PNG)
// pictures: a panel per quantity, since the genes' scales differ too much for one axis,
// ticks at round values, axis titles, a legend and the settings in the title.

#include <string>
#include <vector>

struct ChartSeries {
  std::string name;  // in the legend
  int colour = 0;    // index into the chart palette
  std::vector<double> x, y;
  // A band around the line from `low` to `high` at each point (both empty for none).
  std::vector<double> low, high;
};

struct ChartPanel {
  std::string title;    // above the panel ("Spd")
  std::string y_title;  // along its vertical axis
  std::vector<ChartSeries> series;
};

struct Chart {
  std::string title;
  std::string subtitle;   // the settings
  std::string x_title;    // "generation"
  std::string band_note;  // what the bands show, beside the legend; "" for none
  std::vector<ChartPanel> panels;
  // When set, the picture says this in place of the panels (a run with nothing to chart).
  std::string empty_note;
};

// Writes the chart to `path`: SVG when the name ends in ".svg", PNG otherwise, by the rule
// of every picture (platform/png/png_writer.h: never half written). Returns "" or the reason
// of a fault (the system's, such as "No space left on device").
std::string WriteChart(const Chart& chart, const std::string& path);

// Round tick values covering [low, high], about `target` of them: 1, 2 or 5 times a power
// of ten apart. The first is at or below low, the last at or above high.
std::vector<double> RoundTicks(double low, double high, int target);
// A tick's label with just the decimals its spacing needs.
std::string TickText(double value, double step);
