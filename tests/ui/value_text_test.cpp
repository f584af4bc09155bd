/*
 * Checks the conversions between setting values and their text: formatting a double with a fixed
 * number of decimals, parsing typed text back to a double, and storing an entered value within its
 * row's limits before showing it. Tables of cases feed the parameterised tests, while a seeded
 * generator compares the formatter with the C library over many more values. Tests that need
 * settings build a local World and call SetDefaults on it first, so no case depends on what
 * another stored.
 */
#include "ui/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "sim/world.h"
#include "ui/setting_rows.h"

namespace {

// One formatting case: `text` is the full expected output, so sign, leading zero and trailing
// zeros all count.
struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

class FixedTextTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, RoundsTheExactBinaryValue) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// 4503599627370495.5 is 2^52 - 0.5, the largest double that can be a tie at all: from 2^52 upwards
// doubles have no fraction bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedTextTest,
    ::testing::Values(
        // Exact binary halves go away from zero.
        FixedCase{0.125, 2, "0.13"}, FixedCase{-0.125, 2, "-0.13"}, FixedCase{0.5, 0, "1"},
        FixedCase{-0.5, 0, "-1"}, FixedCase{2.5, 0, "3"}, FixedCase{0.0625, 3, "0.063"},
        FixedCase{4503599627370495.5, 0, "4503599627370496"},
        // Decimal halves are decided by the side their double lies on.
        FixedCase{1.005, 2, "1.00"}, FixedCase{2.675, 2, "2.67"}, FixedCase{9.995, 2, "9.99"},
        FixedCase{0.0045, 3, "0.004"}, FixedCase{0.0005, 3, "0.001"}, FixedCase{1.0005, 3, "1.000"},
        // The panel's and the setup screen's own examples.
        FixedCase{0.3, 2, "0.30"}, FixedCase{5, 2, "5.00"}, FixedCase{10, 2, "10.00"},
        FixedCase{-1, 2, "-1.00"}, FixedCase{-5.6, 0, "-6"}, FixedCase{0.4, 0, "0"},
        FixedCase{0.1, 3, "0.100"}, FixedCase{-100000, 3, "-100000.000"},
        FixedCase{0.999, 2, "1.00"}, FixedCase{99.996, 2, "100.00"},
        // The sign follows the value, not the rounded digits; -0.0 is not below zero.
        FixedCase{-0.4, 0, "-0"}, FixedCase{-1e-300, 3, "-0.000"}, FixedCase{-0.0, 0, "0"},
        FixedCase{-0.0, 2, "0.00"}, FixedCase{0.0, 3, "0.000"},
        FixedCase{std::numeric_limits<double>::denorm_min(), 17, "0.00000000000000000"},
        // Integers beyond 2^53 and the non-finite values.
        FixedCase{9007199254740992.0, 0, "9007199254740992"},
        FixedCase{-18014398509481988.0, 2, "-18014398509481988.00"},
        FixedCase{1e22, 0, "10000000000000000000000"},
        FixedCase{std::numeric_limits<double>::infinity(), 2, "inf"},
        FixedCase{-std::numeric_limits<double>::infinity(), 0, "-inf"},
        FixedCase{std::numeric_limits<double>::quiet_NaN(), 3, "nan"}));

// The C library prints the exact binary value too, but breaks exact ties to even; so the
// two may differ only where the value is exactly halfway, and there ours is the larger
// in magnitude. Every count of decimals is tried: from 4 on the digits are worked out in
// two 64-bit halves.
TEST(FixedText, AgreesWithTheCLibraryExceptOnExactTies) {
  // The fixed seed gives the same values on every run, so a failure can be reproduced. The
  // unsigned product wraps modulo 2^64 by definition, and the shift drops the weak low bits and
  // leaves 53, which a double holds exactly.
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  int ties = 0;
  for (int i = 0; i < 20000; ++i) {
    double value;
    switch (i % 3) {
      case 0:  // any magnitude from 2^-40 to 2^60
        value = std::ldexp(static_cast<double>(next()), static_cast<int>(next() % 100) - 93);
        break;
      case 1:  // eighths and thousandths, full of ties and near ties
        // Runs from -12500 to 12500 in steps of 0.125. Eighths are exact in binary, so 0.125 with
        // 2 decimals is a true tie: the C library prints 0.12, ours 0.13.
        value = static_cast<double>(static_cast<int64_t>(next() % 200001) - 100000) / 8;
        break;
      default:
        // Runs from -1000 to 1000 in steps of 0.001. Most thousandths are not exact in binary, so
        // 1.005 only looks like a tie and both sides must print 1.00.
        value = static_cast<double>(static_cast<int64_t>(next() % 2000001) - 1000000) / 1000;
    }
    if (value == 0) continue;
    for (int decimals = 0; decimals <= 17; ++decimals) {
      char c_text[1200];
      std::snprintf(c_text, sizeof c_text, "%.*f", decimals, value);
      const std::string ours = FixedText(value, decimals);
      if (ours == c_text) continue;
      char exact[1200];
      // 1100 decimals show any double in full, since none needs more than 1074; with at most 18
      // digits before the point the text still fits the buffer.
      std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));
      const std::string digits = std::string(exact).substr(std::string(exact).find('.') + 1);
      // `digits` starts after the point, so index `decimals` is the first digit rounded away. For
      // 0.125 with 2 decimals it is the 5 of "125000...", and only zeros may follow, or the value
      // is not a tie.
      ASSERT_EQ(digits[static_cast<size_t>(decimals)], '5') << value;
      ASSERT_EQ(digits.find_first_not_of('0', static_cast<size_t>(decimals) + 1), std::string::npos)
          << value;
      // Same sign, larger magnitude: as digit strings, longer or later in order.
      const std::string c_string = c_text;
      ASSERT_EQ(ours[0] == '-', c_string[0] == '-') << value;
      // Both texts have the same number of decimals, so at equal length string order is the order
      // of magnitude, also behind a shared minus sign.
      ASSERT_TRUE(ours.size() > c_string.size() ||
                  (ours.size() == c_string.size() && ours > c_string))
          << value << ": " << ours << " vs " << c_string;
      ++ties;
    }
  }
  // Without a single tie the assertions in the loop would never have run, and the test would pass
  // without checking the rounding rule.
  EXPECT_GT(ties, 0);  // the generator does reach ties
}

struct ParseCase {
  const char* text;
  bool valid;
  double value;
};

class EditTextToRealTest : public ::testing::TestWithParam<ParseCase> {};

// The validity assertion ends the test on a mismatch, so an empty optional is never dereferenced.
// The comparison is exact: "0.1" must give the very double the compiler makes of 0.1. For refused
// texts `value` is ignored.
TEST_P(EditTextToRealTest, FollowsTheNumberForm) {
  const ParseCase& c = GetParam();
  const std::optional<double> value = EditTextToReal(c.text);
  ASSERT_EQ(value.has_value(), c.valid) << '"' << c.text << '"';
  if (c.valid) {
    EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
  }
}

// The form is an optional minus, then digits with at most one point. A lone point counts as 0, but
// an empty text or a lone minus is refused, as are a plus sign, an exponent, a space and an
// underscore.
INSTANTIATE_TEST_SUITE_P(Cases, EditTextToRealTest,
                         ::testing::Values(ParseCase{"", false, 0}, ParseCase{"-", false, 0},
                                           ParseCase{".", true, 0}, ParseCase{"-.", true, 0},
                                           ParseCase{".5", true, 0.5}, ParseCase{"5.", true, 5},
                                           ParseCase{"-.25", true, -0.25},
                                           ParseCase{"3.7", true, 3.7}, ParseCase{"-4", true, -4},
                                           ParseCase{"0.1", true, 0.1}, ParseCase{"007", true, 7},
                                           ParseCase{"123456789", true, 123456789},
                                           ParseCase{"-100000.0", true, -100000},
                                           ParseCase{"1-", false, 0}, ParseCase{"--1", false, 0},
                                           ParseCase{"5-3", false, 0}, ParseCase{"1.2.3", false, 0},
                                           ParseCase{"..", false, 0}, ParseCase{"-..", false, 0},
                                           ParseCase{".-5", false, 0}, ParseCase{"+1", false, 0},
                                           ParseCase{"1e5", false, 0}, ParseCase{" 1", false, 0},
                                           ParseCase{"1_", false, 0}));

// 400 nines exceed the largest double, about 1.8e308, and must stop at that limit instead of
// becoming infinite or being refused. The last text is 1e-401, below the smallest denormal, and
// becomes 0.
TEST(EditTextToReal, LongTextsStaySound) {
  EXPECT_EQ(EditTextToReal(std::string(400, '9')), std::numeric_limits<double>::max());
  EXPECT_EQ(EditTextToReal("-" + std::string(400, '9')), -std::numeric_limits<double>::max());
  EXPECT_EQ(EditTextToReal("0." + std::string(400, '0') + "1"), 0.0);
}

// `row` counts from 1. `stored` and `shown` are separate because the display may round what is
// kept in full.
struct StoreCase {
  int32_t row;
  double entered;
  double stored;
  const char* shown;
};

class StoreValueTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreValueTest, ClampsTruncatesAndShows) {
  const StoreCase& c = GetParam();
  World world{};
  SetDefaults(world);
  StoreValue(world.Settings, c.row, c.entered);
  const double stored = Row(c.row).setting.ValueIn(world.Settings);
  EXPECT_EQ(stored, c.stored);
  EXPECT_EQ(ValueText(world.Settings, c.row), c.shown);
}

// Rows 1 and 2 hold whole numbers: 3.7 is cut to 3, and 1.99 ends at the lower limit 2. 1e300 fits
// no integer type, so it must be limited before any conversion to one. Row 3 keeps -5.6 but shows
// -6.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreValueTest,
    ::testing::Values(StoreCase{1, 3.7, 3, "3"}, StoreCase{1, 100, 35, "35"},
                      StoreCase{1, -4, 2, "2"}, StoreCase{1, 1.99, 2, "2"},
                      StoreCase{1, 35.9, 35, "35"}, StoreCase{2, 0, 1, "1"},
                      StoreCase{2, 10.9, 10, "10"}, StoreCase{2, 1e300, 10, "10"},
                      StoreCase{3, -5.6, -5.6, "-6"}, StoreCase{3, -1e6, -100000, "-100000"},
                      StoreCase{4, 0.4, 0.4, "0"}, StoreCase{5, 2, 1, "1.000"},
                      StoreCase{5, -0.5, 0, "0.000"}, StoreCase{6, 123456789, 100000, "100000.000"},
                      StoreCase{7, -0.0005, -0.0005, "-0.001"}, StoreCase{8, 0, 0, "0.000"},
                      StoreCase{8, 0.5, 0.5, "0.500"}));

// Rows count from 1 and the array from 0, hence `i - 1`.
TEST(ValueText, DefaultsReadAsOnAFreshStart) {
  World world{};
  SetDefaults(world);
  const char* expected[kRowCount] = {"20", "2", "-5", "0", "0.100", "10.000", "10.000", "0.300"};
  for (int32_t i = 1; i <= kRowCount; ++i) EXPECT_EQ(ValueText(world.Settings, i), expected[i - 1]);
}

}  // namespace
