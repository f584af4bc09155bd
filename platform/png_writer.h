#pragma once
// Writes a page, or any image of palette indices, as a PNG in the 16-colour palette.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

// Returns an empty string on success, else the reason (e.g. "cannot open 'x.png': ...").
std::string WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height);
std::string WritePagePng(const std::string& path, const PagePixels& page);
