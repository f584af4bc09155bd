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

#include "platform/shortest_digits.h"

// The library says whether it has them (libc++, the browser's and Apple's, does not yet).
#include <version>
#if defined(__cpp_lib_to_chars)
#include <charconv>
#define EVOFIELD_HAS_REAL_CHARCONV 1
#endif

namespace real_text {

inline std::string PortableWhole(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// The same form as to_chars's, from the shortest digits; written at `out`, which has room
// for 32 characters. Returns the end.
inline char* WritePortableShortest(char* out, double value) {
  auto put = [&out](std::string_view text) { out = std::copy(text.begin(), text.end(), out); };
  if (std::isnan(value)) {
    put(std::signbit(value) ? "-nan" : "nan");
    return out;
  }
  if (std::signbit(value)) *out++ = '-';
  if (std::isinf(value)) {
    put("inf");
    return out;
  }
  if (value == 0) {
    *out++ = '0';
    return out;
  }
  value = std::fabs(value);
  const Decimal d = ShortestDigits(value);
  const std::string_view digits(d.digits, static_cast<size_t>(d.count));
  const int exponent = d.point - 1;  // of the first digit
  const int magnitude = std::abs(exponent);
  const int scientific_size = d.count + (d.count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);

  if (d.point >= d.count) {
    // A whole number is written with all its own digits, not the shortest ones padded;
    // below 2^53 those are the shortest digits and zeros.
    if (d.point <= scientific_size) {
      if (value < 9007199254740992.0) {
        put(digits);
        out = std::fill_n(out, d.point - d.count, '0');
        return out;
      }
      const std::string whole = PortableWhole(value);
      if (whole.size() <= static_cast<size_t>(scientific_size)) {
        put(whole);
        return out;
      }
    }
  } else if (d.point > 0 && d.count + 1 <= scientific_size) {
    put(digits.substr(0, static_cast<size_t>(d.point)));
    *out++ = '.';
    put(digits.substr(static_cast<size_t>(d.point)));
    return out;
  } else if (d.point <= 0 && 2 - d.point + d.count <= scientific_size) {
    put("0.");
    out = std::fill_n(out, -d.point, '0');
    put(digits);
    return out;
  }
  *out++ = digits[0];
  if (d.count > 1) {
    *out++ = '.';
    put(digits.substr(1));
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

inline std::string PortableShortest(double value) {
  char text[32];
  return std::string(text, WritePortableShortest(text, value));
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
  return real_text::WritePortableShortest(out, value);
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
