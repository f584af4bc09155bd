#include "ui/statistics.h"
// Placeholder until the panel is written.
void DrawStatistics(World&) {}
std::string RealToText(double) {
  return {};
}
