#pragma once
// The program's own 8 x 8 text font, in the manner of the classic PC text-mode font.

#include <cstdint>

// Row bytes of each glyph, top row first; bit 7 is the leftmost pixel.
// Codes 32..126 are drawn; all other codes are blank.
const uint8_t* GlyphRows(unsigned char code);
