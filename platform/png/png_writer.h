#pragma once
// Writes a page, or any image of palette indices, as a PNG in the 16-colour palette, whole
// or not at all (platform/whole_file.h: devices and pipes in place, links followed).

#include <cstdint>
#include <string>

#include "platform/framebuffer.h"
#include "platform/status.h"
#include "platform/whole_file.h"

// False in a build without a PNG library (the browser's): then every write fails with
// kNoPngInThisBuild.
bool PngWritingAvailable();
inline constexpr const char* kNoPngInThisBuild = "PNG pictures are not in this build";

// A failure carries the reason (the system's, e.g. "No space left on device"). The path is
// the caller's to name in a message. `abandon` as for WriteWholeFile.
Status WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                       const WholeFileAbandon& abandon = {});
Status WritePagePng(const std::string& path, const PagePixels& page,
                    const WholeFileAbandon& abandon = {});
