#include "ui/value_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// 128 bits hold m * 10^17 < 2^110 exactly; __extension__ keeps -Wpedantic quiet about it.
__extension__ using U128 = unsigned __int128;

constexpr int kMaxDecimals = 17;

// Decimal digits of a 128-bit unsigned number.
std::string Digits(U128 n) {
  if (n == 0) return "0";
  std::string out;
  while (n != 0) {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  }
  return out;
}

U128 PowerOfTen(int n) {
  U128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

}  // namespace

// The rounding is decided on the exact binary value of the double, never on a decimal
// approximation of it. A double is m * 2^e with an integer m < 2^53; scaled by 10^N it is
// m * 10^N / 2^-e, whose quotient and remainder are computed exactly in 128 bits. The
// result rounds up when the remainder is at least half the divisor, so a value that is
// exactly a half in binary goes away from zero (0.125 with 2 decimals is "0.13"), while a
// decimal half that has no exact double is decided by the side its double lies on: 1.005
// is stored as 1.00499999999999989..., below the half, and gives "1.00"; 2.675 likewise
// gives "2.67".
std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;

  const bool negative = value < 0;  // -0.0 is not below zero and shows no sign
  const double magnitude = std::fabs(value);
  std::string whole;
  std::string fraction(static_cast<size_t>(decimals), '0');

  if (magnitude >= 9007199254740992.0) {  // 2^53 and above: an integer, every digit exact
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 0);
    whole.assign(buffer, result.ptr);
  } else {
    int exponent = 0;
    const double mantissa = std::frexp(magnitude, &exponent);  // magnitude = mantissa * 2^exponent
    // m = mantissa * 2^53 is an integer below 2^53; magnitude = m * 2^(exponent - 53).
    const auto m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    const int shift = 53 - exponent;  // magnitude = m / 2^shift, shift >= 0 here
    const U128 scaled = static_cast<U128>(m) * PowerOfTen(decimals);
    U128 rounded;
    if (shift == 0) {
      rounded = scaled;  // already an integer
    } else if (shift >= 127) {
      // Below 2^-74: far under half of the last digit's unit for every allowed N.
      rounded = 0;
    } else {
      const U128 divisor = static_cast<U128>(1) << shift;
      const U128 quotient = scaled >> shift;
      const U128 remainder = scaled & (divisor - 1);
      rounded = quotient + (remainder >= (divisor >> 1) ? 1 : 0);
    }
    const U128 unit = PowerOfTen(decimals);
    whole = Digits(rounded / unit);
    if (decimals > 0) {
      const std::string tail = Digits(rounded % unit);  // without its leading zeros
      fraction.replace(fraction.size() - tail.size(), tail.size(), tail);
    }
  }

  std::string text = negative ? "-" : "";
  text += whole;
  if (decimals > 0) {
    text += '.';
    text += fraction;
  }
  return text;
}

std::optional<double> EditTextToReal(std::string_view text) {
  size_t pos = 0;
  if (pos < text.size() && text[pos] == '-') ++pos;
  const size_t sign_end = pos;
  size_t digits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos, ++digits;
  bool point = false;
  if (pos < text.size() && text[pos] == '.') {
    point = true;
    ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos, ++digits;
  }
  if (pos != text.size()) return std::nullopt;  // a misplaced "-", a second ".", or junk
  if (digits == 0) {
    if (!point) return std::nullopt;  // empty or a lone "-"
    return 0.0;                       // "." and "-." read 0
  }
  // The form is now one strtod also accepts; from_chars rounds it correctly.
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Unreachable from the editor (nine characters at most), but a long text stays sound:
    // a non-zero digit before the point means too large, otherwise too small.
    const bool minus = sign_end == 1;
    bool large = false;
    for (size_t i = sign_end; i < text.size() && text[i] != '.'; ++i) large |= text[i] != '0';
    if (!large) return minus ? -0.0 : 0.0;
    return minus ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  if (result.ec != std::errc{} || result.ptr != last) return std::nullopt;
  return value;
}

int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
