#pragma once
// The statistics panel beside the field.

#include <string>

#include "sim/world.h"

// Refreshes every creature's Fitness, ranks them and draws the panel.
void DrawStatistics(World& world);
// Fixed point with two decimals, halves away from zero: 0.3 -> "0.30", -1 -> "-1.00".
std::string RealToText(double value);
