#pragma once
// The statistics panel beside the field.

#include <string>

#include "sim/world.h"

// Refreshes every creature's Fitness, ranks them and draws the panel; while the picture
// is skipped (display.h), only the fitnesses are refreshed.
void DrawStatistics(World& world);
// Fixed point with two decimals, halves away from zero: 0.3 -> "0.30", -1 -> "-1.00".
std::string RealToText(double value);

// The panel's texts, each drawn at x = 480.
// A creature's row: Spd, Acc, Dll and Cll joined by single spaces.
std::string GeneRowText(const Genome& genes);
// The averages of the four shown genes, as last computed for the population.
std::string AveragesText(const World& world);
// The key help line of the automatic mode: "A = AutoMode (OFF)" or "... (ON)".
std::string AutoModeText(bool auto_mode);
