#include "ui/value_text.h"

#include <cmath>
#include <limits>

#include "platform/real_text.h"

namespace {

// A number below 2^128 in two 64-bit halves: m * 10^17 < 2^110 needs more than 64 bits,
// and 32-bit compilers have no 128-bit integer type. Only what the digits need is here.
struct Wide {
  uint64_t high = 0;
  uint64_t low = 0;
};

// a * b exactly, from four 32 x 32 -> 64 products.
Wide WideProduct(uint64_t a, uint64_t b) {
  constexpr uint64_t kHalf = 0xFFFFFFFFu;
  const uint64_t a_low = a & kHalf, a_high = a >> 32;
  const uint64_t b_low = b & kHalf, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t high_low = a_high * b_low;
  const uint64_t low_high = a_low * b_high;
  // The middle column and the carry out of the low half; each sum stays below 2^64.
  const uint64_t middle = (low_low >> 32) + (high_low & kHalf) + (low_high & kHalf);
  Wide product;
  product.low = (middle << 32) | (low_low & kHalf);
  product.high = a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32);
  return product;
}

bool IsZero(uint64_t n) {
  return n == 0;
}
bool IsZero(const Wide& n) {
  return n.high == 0 && n.low == 0;
}

// Bit `bit` (0 to 127) of n.
bool BitAt(uint64_t n, int bit) {
  return ((n >> bit) & 1) != 0;
}
bool BitAt(const Wide& n, int bit) {
  return bit >= 64 ? BitAt(n.high, bit - 64) : BitAt(n.low, bit);
}

// n / 2^shift, for a shift from 1 to one under the width.
uint64_t Shifted(uint64_t n, int shift) {
  return n >> shift;
}
Wide Shifted(const Wide& n, int shift) {
  Wide q;
  if (shift >= 64) {
    q.low = n.high >> (shift - 64);
  } else {
    q.high = n.high >> shift;
    q.low = (n.low >> shift) | (n.high << (64 - shift));
  }
  return q;
}

uint64_t PlusOne(uint64_t n) {
  return n + 1;
}
Wide PlusOne(Wide n) {
  ++n.low;
  if (n.low == 0) ++n.high;
  return n;
}

// Divides n by ten and returns the remainder.
int TakeLastDigit(uint64_t& n) {
  const int digit = static_cast<int>(n % 10);
  n /= 10;
  return digit;
}
int TakeLastDigit(Wide& n) {
  // Long division in 32-bit steps: each partial dividend stays below 10 * 2^32.
  uint64_t remainder = n.high % 10;
  n.high /= 10;
  const uint64_t upper = (remainder << 32) | (n.low >> 32);
  remainder = upper % 10;
  const uint64_t lower = (remainder << 32) | (n.low & 0xFFFFFFFFu);
  n.low = ((upper / 10) << 32) | (lower / 10);
  return static_cast<int>(lower % 10);
}

constexpr int kMaxDecimals = 17;
// Up to this many decimals m * 10^N < 2^53 * 10^3 < 2^63 fits in 64 bits, the common case
// (the panel and the setup screen show two).
constexpr int kMaxDecimals64 = 3;

constexpr uint64_t PowerOfTen(int n) {
  uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// m / 2^shift rounded to the nearest integer, halves up, exactly: the remainder is at
// least half the divisor when the bit just below the kept ones is set.
template <typename U>
U RoundedShift(const U& scaled, int shift, int bits) {
  if (shift == 0) return scaled;  // already an integer
  if (shift >= bits) return U{};  // far under half of the last digit's unit
  const U quotient = Shifted(scaled, shift);
  return BitAt(scaled, shift - 1) ? PlusOne(quotient) : quotient;
}

// The text of the rounded value `rounded` / 10^decimals, with its sign.
template <typename U>
std::string FixedFromScaled(U rounded, int decimals, bool negative) {
  char buffer[64];
  char* const end = buffer + sizeof buffer;
  char* first = end;
  // The digits backwards: the decimals (zeros in front), the point, then at least one more.
  for (int written = 0; !IsZero(rounded) || written <= decimals; ++written) {
    if (written == decimals && decimals > 0) *--first = '.';
    *--first = static_cast<char>('0' + TakeLastDigit(rounded));
  }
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
    const uint64_t scaled = m * PowerOfTen(decimals);
    return FixedFromScaled(RoundedShift(scaled, shift, 64), decimals, negative);
  }
  const Wide scaled = WideProduct(m, PowerOfTen(decimals));
  return FixedFromScaled(RoundedShift(scaled, shift, 128), decimals, negative);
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
