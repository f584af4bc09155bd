/*
 * Checks the 8 by 8 glyphs as bitmaps of eight row bytes, where bit 0 is the right-hand column and
 * row 7 the bottom one. The tests look for blanks, repeated shapes and pixels at the cell's edges.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <set>
#include <string_view>

namespace {

// Copies the rows into an array because arrays compare by value and can be kept in a set, which
// the bare pointer from GlyphRows would not allow.
std::array<uint8_t, 8> Rows(int code) {
  std::array<uint8_t, 8> rows{};
  std::memcpy(rows.data(), GlyphRows(static_cast<unsigned char>(code)), rows.size());
  return rows;
}

bool Blank(int code) {
  for (uint8_t row : Rows(code))
    if (row != 0) return false;
  return true;
}

TEST(Font, CodesOutsideThePrintableRangeAreBlank) {
  for (int code : {0, 1, 13, 27, 31, 127, 128, 200, 255}) EXPECT_TRUE(Blank(code)) << code;
  EXPECT_TRUE(Blank(' '));
}

TEST(Font, EveryPrintableGlyphIsDrawnAndDistinct) {
  std::set<std::array<uint8_t, 8>> seen;
  for (int code = 33; code <= 126; ++code) {
    EXPECT_FALSE(Blank(code)) << static_cast<char>(code);
    // insert gives false in second when an equal glyph is already there, so the later twin is
    // reported.
    EXPECT_TRUE(seen.insert(Rows(code)).second) << static_cast<char>(code) << " repeats a glyph";
  }
}

// Letters and digits keep the right-hand column free, so neighbouring characters never touch.
TEST(Font, LettersAndDigitsLeaveTheLastColumnBlank) {
  for (int code = 33; code <= 126; ++code) {
    if (!std::isalnum(code)) continue;
    for (uint8_t row : Rows(code)) EXPECT_EQ(row & 1, 0) << static_cast<char>(code);
  }
}

TEST(Font, OnlyDescendersAndTheUnderscoreReachTheBottomRow) {
  constexpr std::string_view kBottom = "gjpqy_,;";
  for (int code = 33; code <= 126; ++code) {
    const bool reaches = Rows(code)[7] != 0;
    // Comparing the two answers checks both directions: listed characters must touch row 7 and the
    // others must not.
    EXPECT_EQ(reaches, kBottom.find(static_cast<char>(code)) != std::string_view::npos)
        << static_cast<char>(code);
  }
  EXPECT_EQ(Rows('_')[7], 0xFF);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(Rows('_')[row], 0);
}

}  // namespace
