#pragma once
// A picture of the four gene averages against the generations, drawn with the program's
// own raster operations and font and written as a 16-colour PNG.

#include <string>
#include <vector>

#include "tools/generations.h"

// Returns an empty string on success, else the reason.
std::string WriteGenerationPlot(const std::string& path, const std::vector<GenerationRow>& rows);
