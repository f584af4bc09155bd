/*
 * Holds the portable number routines to the results of std::to_chars and std::from_chars, which
 * serve as the reference. The shortest form is compared on chosen values, on powers of two and
 * ten, on random doubles and on edge cases; the whole-number form and the fixed-notation reader
 * follow. The random inputs come from fixed seeds, so a failing value turns up again on the next
 * run. Several tests first probe strtod and skip themselves where it does not round correctly.
 */
#include "platform/real_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// double.
std::string ToChars(double value) {
  // The longest such text has 24 characters, as in -2.2250738585072014e-308. to_chars writes no
  // terminating zero, so the string is cut at result.ptr.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

double FromBits(uint64_t bits) {
  double value;
  // Copying the bytes reinterprets the bits without breaking the aliasing rules.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The portable forms are built on strtod's correct rounding, which the browser's C library
// has. MinGW's strtod has not (it reads 3.839223843572815e-239 as 2^-792), and a Windows
// build writes and reads reals with to_chars and from_chars instead, so they are not
// checked there.
bool StrtodRoundsCorrectly() {
  return std::strtod("3.839223843572815e-239", nullptr) != std::ldexp(1.0, -792);
}
constexpr const char* kInexactStrtod = "this C library's strtod is not correctly rounded";

TEST(PortableShortest, WritesWhatToCharsWritesForChosenValues) {
  if (!StrtodRoundsCorrectly()) GTEST_SKIP() << kInexactStrtod;
  // The list includes both zeros, both infinities, the smallest subnormal (5e-324) and the
  // smallest normal double. 9007199254740993 is 2^53 + 1, which no double holds, so the literal
  // becomes 9007199254740992. 1e22 is the last power of ten a double holds exactly; 1e23 is
  // already rounded.
  const double values[] = {0.0,
                           -0.0,
                           0.1,
                           0.5,
                           1.0,
                           -1.5,
                           1.0 / 3,
                           2.0 / 3,
                           0.001,
                           0.0001,
                           123.456,
                           1e15,
                           1e16,
                           1e21,
                           1e22,
                           1e23,
                           123456789012.0,
                           9007199254740993.0,
                           5e-324,
                           2.2250738585072014e-308,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           8.41e21,
                           5.0e-324 * 3,
                           9.5,
                           0.3,
                           100.0,
                           1e100};
  for (const double v : values) EXPECT_EQ(real_text::PortableShortest(v), ToChars(v)) << v;
}

TEST(PortableShortest, WritesWhatToCharsWritesForEveryPowerOfTwoAndTen) {
  if (!StrtodRoundsCorrectly()) GTEST_SKIP() << kInexactStrtod;
  // From the smallest subnormal to the largest power of two a double can hold.
  for (int e = -1074; e <= 1023; ++e) {
    const double v = std::ldexp(1.0, e);
    ASSERT_EQ(real_text::PortableShortest(v), ToChars(v)) << "2^" << e;
    // At a power of two the gap to the next double below is usually half the gap above, so the
    // range of texts that read back is lopsided. The neighbour just below checks the other side of
    // that step.
    ASSERT_EQ(real_text::PortableShortest(std::nextafter(v, 0.0)), ToChars(std::nextafter(v, 0.0)))
        << "below 2^" << e;
  }
  // 1e-324 would round to zero and 1e309 would overflow.
  for (int e = -323; e <= 308; ++e) {
    // Reads the power from text because repeated multiplication or pow could miss the nearest
    // double.
    const double v = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    ASSERT_EQ(real_text::PortableShortest(v), ToChars(v)) << "1e" << e;
  }
}

TEST(PortableShortest, WritesWhatToCharsWritesForRandomDoubles) {
  if (!StrtodRoundsCorrectly()) GTEST_SKIP() << kInexactStrtod;
  std::mt19937_64 bits(20261224);
  std::uniform_real_distribution<double> field(0.0, 640.0);
  for (int i = 0; i < 100000; ++i) {
    // Random bit patterns spread over all exponents, not just over everyday sizes. NaNs are left
    // out, since their text can differ between libraries.
    const double any = FromBits(bits());
    if (!std::isnan(any)) {
      ASSERT_EQ(real_text::PortableShortest(any), ToChars(any)) << any;
    }
    // Values of the kind a run writes: positions, velocities, averages.
    const double position = field(bits);
    ASSERT_EQ(real_text::PortableShortest(position), ToChars(position)) << position;
    // Lies between -0.32 and 0.32, so negative values and small ones of many digits occur.
    const double small = position / 1000 - 0.32;
    ASSERT_EQ(real_text::PortableShortest(small), ToChars(small)) << small;
    const double whole = static_cast<double>(bits() % 100000000);
    ASSERT_EQ(real_text::PortableShortest(whole), ToChars(whole)) << whole;
  }
}

// The edges of the shortest digits: subnormals, the two ends of the 128-bit range and the
// big numbers beyond it, whole numbers around 2^53 and above, and decimals that end in a 5
// (half way between two shorter ones). The benchmark tool checks millions more.
TEST(PortableShortest, WritesWhatToCharsWritesAtTheEdges) {
  std::mt19937_64 bits(27);
  // The assertion returns from the lambda only, so the loop goes on after a failure.
  auto check = [](double v) { ASSERT_EQ(real_text::PortableShortest(v), ToChars(v)) << v; };
  for (int i = 0; i < 20000; ++i) {
    check(FromBits(bits() % (uint64_t{1} << 52)));  // subnormal
    const uint64_t mantissa = bits() % (uint64_t{1} << 52);
    // With the bias of 1023, 1 is the lowest normal exponent, 2046 the highest finite one, 955
    // stands for 2^-68 and 1135 for 2^112.
    for (const int biased : {1, 2, 954, 955, 956, 1134, 1135, 1136, 2046}) {
      check(FromBits(static_cast<uint64_t>(biased) << 52 | mantissa));
    }
    // The shift of 0 to 19 leaves between 45 and 64 bits; above 2^53 the conversion rounds.
    check(static_cast<double>(bits() >> (bits() % 20)));  // whole, up to 2^64
    char text[40];
    // Puts a 5 after up to 16 random digits, with an exponent from -320 to 279. The largest value
    // stays below 1e297, so nothing overflows, and the smallest, 5e-320, is still above zero.
    std::snprintf(text, sizeof text, "%llu5e%d",
                  static_cast<unsigned long long>(bits() % 10000000000000000ull),
                  static_cast<int>(bits() % 600) - 320);
    check(std::strtod(text, nullptr));
  }
}

TEST(PortableWhole, WritesEveryDigitAsToCharsFixedDoes) {
  std::mt19937_64 bits(7);
  for (int i = 0; i < 20000; ++i) {
    // The exponent runs from 53 to 1022. Doubles of 2^53 and more are whole, so asking for no
    // decimals rounds nothing away.
    const double v = std::ldexp(1.0 + static_cast<double>(bits() % 1000000) / 1e6,
                                53 + static_cast<int>(bits() % 970));
    // The largest value here is below 2^1023, which has 308 digits.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 0);
    ASSERT_EQ(real_text::PortableWhole(v), std::string(text, r.ptr));
  }
}

TEST(PortableReadFixed, ReadsWhatFromCharsReads) {
  if (!StrtodRoundsCorrectly()) GTEST_SKIP() << kInexactStrtod;
  const char* texts[] = {"0",
                         "-0",
                         "1.5",
                         ".5",
                         "-.25",
                         "007",
                         "0.1",
                         "123456.789",
                         "3.14159265358979323846",
                         "99999999999999999999999",
                         "-12.",
                         "0.3"};
  for (const char* t : texts) {
    double expected = 0, got = 0;
    std::from_chars(t, t + std::strlen(t), expected, std::chars_format::fixed);
    ASSERT_TRUE(real_text::PortableReadFixed(t, got)) << t;
    // Compares bytes because == would accept 0 for -0.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << t;
  }
  // 400 nines exceed the largest double, about 1.8e308; the reader has to report failure, not
  // return infinity.
  const std::string huge = std::string(400, '9');
  double v = 0;
  EXPECT_FALSE(real_text::PortableReadFixed(huge, v));
}

}  // namespace
