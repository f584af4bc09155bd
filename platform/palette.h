#pragma once
// The standard 16-colour palette: the colours' names as SetColour takes them, and their
// light, used only to present pages (the program never changes the palette).

#include <array>
#include <cstdint>

namespace colour {
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
}  // namespace colour

struct Rgb {
  uint8_t r, g, b;
};

inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
