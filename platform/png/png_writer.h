#pragma once
// Writes a page, or any image of palette indices, as a PNG in the 16-colour palette.
//
// A picture is never left half written: a regular file is written under a temporary name
// beside it and renamed into place once whole, so the path holds either the whole new
// picture or what it held before. Paths that are not regular files (a device such as
// /dev/full, a pipe) are written directly.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

// False in a build without a PNG library (the browser's): then every write fails with
// kNoPngInThisBuild.
bool PngWritingAvailable();
inline constexpr const char* kNoPngInThisBuild = "PNG pictures are not in this build";

// Returns an empty string on success, else the reason (the system's, e.g. "No space left
// on device"). The path is the caller's to name in a message.
std::string WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height);
std::string WritePagePng(const std::string& path, const PagePixels& page);

// Any picture by the same rule: `encode` writes it into the open stream and returns "" or
// the reason of its failure.
using PictureEncoder = std::function<std::string(std::FILE*)>;
std::string WritePictureFile(const std::string& path, const PictureEncoder& encode);

// The temporary file being written at this moment, or nullptr: what a process that is
// ended in the middle of a picture removes. Safe to call from a signal handler.
const char* PictureBeingWritten();
