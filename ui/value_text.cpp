#include "ui/value_text.h"

#include <cmath>
#include <limits>

#include "platform/real_text.h"

namespace {

// 128 bits hold m * 10^17 < 2^110 exactly; __extension__ keeps -Wpedantic quiet about it.
__extension__ using U128 = unsigned __int128;

constexpr int kMaxDecimals = 17;
// Up to this many decimals m * 10^N < 2^53 * 10^3 < 2^63 fits in 64 bits, the common case
// (the panel and the setup screen show two).
constexpr int kMaxDecimals64 = 3;

template <typename U>
constexpr U PowerOfTen(int n) {
  U p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// m / 2^shift rounded to the nearest integer, halves up, exactly.
template <typename U>
U RoundedShift(U scaled, int shift) {
  constexpr int kBits = static_cast<int>(sizeof(U) * 8);
  if (shift == 0) return scaled;  // already an integer
  if (shift >= kBits) return 0;   // far under half of the last digit's unit
  const U quotient = scaled >> shift;
  const U remainder = scaled & ((static_cast<U>(1) << shift) - 1);
  return quotient + (remainder >= (static_cast<U>(1) << (shift - 1)) ? 1 : 0);
}

// Writes the decimal digits of `n` backwards, ending at `end`, at least `min_digits` of
// them (zeros in front); returns the first digit.
template <typename U>
char* DigitsBackwards(U n, char* end, int min_digits) {
  char* p = end;
  while (n != 0 || min_digits > 0) {
    *--p = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
    --min_digits;
  }
  return p;
}

// The text of the rounded value `rounded` / 10^decimals, with its sign.
template <typename U>
std::string FixedFromScaled(U rounded, int decimals, bool negative) {
  char buffer[64];
  char* const end = buffer + sizeof buffer;
  char* first = end;
  if (decimals > 0) {
    const U unit = PowerOfTen<U>(decimals);
    first = DigitsBackwards(rounded % unit, end, decimals);
    *--first = '.';
    rounded /= unit;
  }
  first = DigitsBackwards(rounded, first, 1);
  if (negative) *--first = '-';
  return std::string(first, end);
}

}  // namespace

// The rounding is decided on the exact binary value of the double, never on a decimal
// approximation of it. A double is m * 2^e with an integer m < 2^53; scaled by 10^N it is
// m * 10^N / 2^-e, whose quotient and remainder are computed exactly, in 64 bits where the
// product fits and in 128 bits otherwise. The result rounds up when the remainder is at
// least half the divisor, so a value that is exactly a half in binary goes away from zero
// (0.125 with 2 decimals is "0.13"), while a decimal half that has no exact double is
// decided by the side its double lies on: 1.005 is stored as 1.00499999999999989...,
// below the half, and gives "1.00"; 2.675 likewise gives "2.67".
std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;

  const bool negative = value < 0;  // -0.0 is not below zero and shows no sign
  const double magnitude = std::fabs(value);

  if (magnitude >= 9007199254740992.0) {  // 2^53 and above: an integer, every digit exact
    std::string text = negative ? "-" : "";
    text += WholeRealText(magnitude);
    if (decimals > 0) {
      text += '.';
      text.append(static_cast<size_t>(decimals), '0');
    }
    return text;
  }
  int exponent = 0;
  const double mantissa = std::frexp(magnitude, &exponent);  // magnitude = mantissa * 2^exponent
  // m = mantissa * 2^53 is an integer below 2^53; magnitude = m * 2^(exponent - 53).
  const auto m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
  const int shift = 53 - exponent;  // magnitude = m / 2^shift, shift >= 0 here
  if (decimals <= kMaxDecimals64) {
    const uint64_t scaled = m * PowerOfTen<uint64_t>(decimals);
    return FixedFromScaled(RoundedShift(scaled, shift), decimals, negative);
  }
  const U128 scaled = static_cast<U128>(m) * PowerOfTen<U128>(decimals);
  return FixedFromScaled(RoundedShift(scaled, shift), decimals, negative);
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
  // The form is now one that is read correctly rounded.
  double value = 0;
  if (!ReadFixedReal(text, value)) {
    // Unreachable from the editor (nine characters at most), but a long text stays sound:
    // a non-zero digit before the point means too large, otherwise too small.
    const bool minus = sign_end == 1;
    bool large = false;
    for (size_t i = sign_end; i < text.size() && text[i] != '.'; ++i) large |= text[i] != '0';
    if (!large) return minus ? -0.0 : 0.0;
    return minus ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  return value;
}
