#include "platform/font.h"

#include <array>

namespace {
// Placeholder glyph set: every printable code a box, until the real font is drawn.
constexpr std::array<uint8_t, 8> kBox = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
constexpr std::array<uint8_t, 8> kBlank = {};
}  // namespace

const uint8_t* GlyphRows(unsigned char code) {
  if (code > 32 && code < 127) return kBox.data();
  return kBlank.data();
}
