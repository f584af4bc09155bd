#pragma once
// Doubles to text and back in the forms the standard library's <charconv> gives, for
// builds whose library lacks the floating-point to_chars and from_chars.
// Where the library has them, they are used; the tests check that both agree.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The library says whether it has them (libc++, the browser's and Apple's, does not yet).
#include <version>
#if defined(__cpp_lib_to_chars)
#include <charconv>
#define EVOFIELD_HAS_REAL_CHARCONV 1
#endif

namespace real_text {

// The shortest digits that read back as `value` (finite, above 0), from printf's correct
// rounding and strtod's reading: `digits` without trailing zeros, value = 0.digits * 10^point.
struct Decimal {
  char digits[20] = {};
  int count = 0;
  int point = 0;
};

// Correctly rounded to `precision` significant digits; false when that does not read back.
inline bool RoundTrips(double value, int precision, int64_t adjust, Decimal& out) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
  // "d.ddde+XX": gather the digits as a whole number and the exponent.
  int64_t whole = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') whole = whole * 10 + (*p - '0');
  }
  int exponent = std::atoi(p + 1);
  whole += adjust;  // a neighbour one unit in the last place away
  int64_t limit = 1;
  for (int i = 0; i < precision; ++i) limit *= 10;
  if (whole <= 0) return false;
  if (whole >= limit) {
    whole /= 10;
    ++exponent;
  }
  char digits[20];
  int count = 0;
  for (int64_t w = whole; w > 0; w /= 10) digits[count++] = static_cast<char>('0' + w % 10);
  while (count < precision) digits[count++] = '0';
  // Reversed digits to "0.DDDe(exponent+1)" and read back.
  std::string candidate = "0.";
  for (int i = count - 1; i >= 0; --i) candidate += digits[i];
  candidate += 'e';
  candidate += std::to_string(exponent + 1);
  if (std::strtod(candidate.c_str(), nullptr) != value) return false;
  out.count = 0;
  for (int i = count - 1; i >= 0; --i) out.digits[out.count++] = digits[i];
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  out.point = exponent + 1;
  return true;
}

inline bool ShortestAt(double value, int precision, Decimal& out) {
  // The correctly rounded digits are the closest; where the gap below a double is half
  // the gap above (at powers of two), a neighbour may read back when they do not.
  return RoundTrips(value, precision, 0, out) || RoundTrips(value, precision, -1, out) ||
         RoundTrips(value, precision, 1, out);
}

inline Decimal Shortest(double value) {
  Decimal best;
  ShortestAt(value, 17, best);
  for (int precision = 16; precision >= 1; --precision) {
    Decimal shorter;
    if (!ShortestAt(value, precision, shorter)) break;
    best = shorter;
  }
  return best;
}

inline std::string PortableWhole(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// The same forms built from printf's correct rounding and strtod's reading alone.
inline std::string PortableShortest(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return sign + "inf";
  if (value == 0) return sign + "0";
  const Decimal d = Shortest(std::fabs(value));
  const std::string digits(d.digits, static_cast<size_t>(d.count));
  const int exponent = d.point - 1;  // of the first digit

  std::string scientific = digits.substr(0, 1);
  if (d.count > 1) {
    scientific += '.';
    scientific.append(digits, 1, std::string::npos);
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += tail;

  std::string fixed;
  if (d.point >= d.count) {
    // A whole number is written with all its own digits, not the shortest ones padded.
    fixed = PortableWhole(std::fabs(value));
  } else if (d.point > 0) {
    fixed.assign(digits, 0, static_cast<size_t>(d.point));
    fixed += '.';
    fixed.append(digits, static_cast<size_t>(d.point), std::string::npos);
  } else {
    fixed = "0.";
    fixed.append(static_cast<size_t>(-d.point), '0');
    fixed += digits;
  }
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

inline bool PortableReadFixed(std::string_view text, double& value) {
  const std::string copy(text);
  errno = 0;
  const double read = std::strtod(copy.c_str(), nullptr);
  if (errno == ERANGE) return false;
  value = read;
  return true;
}

}  // namespace real_text

// The longest text WriteShortestReal writes ("-2.2250738585072014e-308"), with room to spare.
inline constexpr size_t kShortestRealMax = 32;

// The shortest text that reads back as the same double, exactly as std::to_chars(first,
// last, value) writes it: fixed or scientific notation, whichever is shorter (fixed on a
// tie), "e+XX" with at least two exponent digits; "inf", "-inf" and "nan" as it does.
// Written at `out`, which has room for kShortestRealMax characters; returns its end.
inline char* WriteShortestReal(char* out, double value) {
#if defined(EVOFIELD_HAS_REAL_CHARCONV)
  return std::to_chars(out, out + kShortestRealMax, value).ptr;
#else
  const std::string text = real_text::PortableShortest(value);
  return std::copy(text.begin(), text.end(), out);
#endif
}

inline std::string ShortestRealText(double value) {
  char text[kShortestRealMax];
  return std::string(text, WriteShortestReal(text, value));
}

// A whole-numbered double (as every double from 2^53 on is) in all its digits, as
// std::to_chars(first, last, value, std::chars_format::fixed, 0) writes it.
inline std::string WholeRealText(double value) {
#if defined(EVOFIELD_HAS_REAL_CHARCONV)
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
  return std::string(text, result.ptr);
#else
  return real_text::PortableWhole(value);
#endif
}

// Reads a decimal in fixed notation ("-12.5", "007", ".5"; already checked to be one) as
// std::from_chars(..., std::chars_format::fixed) does: correctly rounded. False when the
// value lies beyond the range of a double (too large, or too small to be told from 0).
inline bool ReadFixedReal(std::string_view text, double& value) {
#if defined(EVOFIELD_HAS_REAL_CHARCONV)
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return result.ec == std::errc{};
#else
  return real_text::PortableReadFixed(text, value);
#endif
}
