#pragma once
// The shortest decimal digits that read back as a given double, found exactly: the
// free-format digit generation of Steele and White as Burger and Dybvig made it exact
// ("Printing Floating-Point Numbers Quickly and Accurately", 1996). The value and the
// half-way points to its neighbours are held as whole numbers over a common scale; digits
// are taken off one at a time until the digits so far, or the same plus one in the last
// place, lie strictly between those half-way points (or on them, for an even significand,
// which reading rounds to). Of two candidates of the same length the nearer is taken, as
// std::to_chars does. 128-bit arithmetic covers every double from about 1e-20 to 1e34; the
// rest (the far ends of the range) uses a small big-number type of its own.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace real_text {

// value = 0.digits * 10^point, `digits` without trailing zeros (for a value above 0).
struct Decimal {
  char digits[20] = {};
  int count = 0;
  int point = 0;
};

namespace shortest {

// Whole numbers up to 1280 bits, for what 128 bits cannot hold: at most 2^1082 or so
// arises (the smallest subnormal times 10^324).
struct Big {
  static constexpr int kLimbs = 40;
  uint32_t limb[kLimbs] = {};  // least significant first
  int size = 0;                // limbs in use; the top one is not 0

  static Big Of(uint64_t value) {
    Big b;
    b.limb[0] = static_cast<uint32_t>(value);
    b.limb[1] = static_cast<uint32_t>(value >> 32);
    b.size = b.limb[1] != 0 ? 2 : (b.limb[0] != 0 ? 1 : 0);
    return b;
  }
  void Trim() {
    while (size > 0 && limb[size - 1] == 0) --size;
  }
};

inline Big ShiftLeft(Big a, int bits) {
  if (a.size == 0) return a;
  const int words = bits / 32, rest = bits % 32;
  Big out;
  for (int i = a.size - 1; i >= 0; --i) {
    const uint64_t wide = static_cast<uint64_t>(a.limb[i]) << rest;
    out.limb[i + words + 1] |= static_cast<uint32_t>(wide >> 32);
    out.limb[i + words] |= static_cast<uint32_t>(wide);
  }
  out.size = a.size + words + 1;
  out.Trim();
  return out;
}

inline Big Times(Big a, uint32_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < a.size; ++i) {
    const uint64_t product = static_cast<uint64_t>(a.limb[i]) * factor + carry;
    a.limb[i] = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) a.limb[a.size++] = static_cast<uint32_t>(carry);
  return a;
}

inline Big operator+(const Big& a, const Big& b) {
  Big out;
  const int n = std::max(a.size, b.size);
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t sum = static_cast<uint64_t>(a.limb[i]) + b.limb[i] + carry;
    out.limb[i] = static_cast<uint32_t>(sum);
    carry = sum >> 32;
  }
  out.size = n;
  if (carry != 0) out.limb[out.size++] = 1;
  return out;
}

inline Big operator-(const Big& a, const Big& b) {  // a >= b
  Big out;
  int64_t borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    const int64_t difference = static_cast<int64_t>(a.limb[i]) - b.limb[i] - borrow;
    borrow = difference < 0 ? 1 : 0;
    out.limb[i] = static_cast<uint32_t>(difference + (borrow << 32));
  }
  out.size = a.size;
  out.Trim();
  return out;
}

inline int Compare(const Big& a, const Big& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// The same operations on 64-bit and 128-bit numbers. 32-bit compilers have no 128-bit
// type; there the big numbers do its part, with the same digits.
#if defined(__SIZEOF_INT128__)
#define EVOFIELD_HAS_INT128 1
__extension__ typedef unsigned __int128 Wide;
inline Wide ShiftLeft(Wide a, int bits) {
  return a << bits;
}
inline Wide Times(Wide a, uint32_t factor) {
  return a * factor;
}
inline int Compare(Wide a, Wide b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}
#endif
inline uint64_t ShiftLeft(uint64_t a, int bits) {
  return a << bits;
}
inline uint64_t Times(uint64_t a, uint32_t factor) {
  return a * factor;
}
inline int Compare(uint64_t a, uint64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The next digit, r / s (below 10), leaving the remainder in r.
template <class N>
int TakeDigit(N& r, const N& s) {
  int digit = 0;
  while (Compare(r, s) >= 0) {
    r = r - s;
    ++digit;
  }
  return digit;
}
inline int TakeDigit(uint64_t& r, const uint64_t& s) {
  const auto digit = static_cast<int>(r / s);
  r %= s;
  return digit;
}

template <class N>
N Make(uint64_t value) {
  if constexpr (std::is_same_v<N, Big>) {
    return Big::Of(value);
  } else {
    return static_cast<N>(value);
  }
}

template <class N>
N TimesPowerOfTen(N a, int exponent) {
  for (; exponent >= 9; exponent -= 9) a = Times(a, 1'000'000'000u);
  static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};
  return exponent > 0 ? Times(a, kPowers[exponent]) : a;
}

// r / s = value, m_plus / s and m_minus / s the distances to the half-way points above and
// below, all scaled so that 10^(k-1) <= value-ish < 10^k.
template <class N>
Decimal Generate(uint64_t f, int e, bool lower_closer, int k) {
  const bool even = (f & 1) == 0;  // the half-way points read back as this value
  N r, s, m_plus, m_minus;
  if (e >= 0) {
    const N scaled = ShiftLeft(Make<N>(f), e);
    if (!lower_closer) {
      r = ShiftLeft(scaled, 1);
      s = Make<N>(2);
      m_plus = ShiftLeft(Make<N>(1), e);
    } else {
      r = ShiftLeft(scaled, 2);
      s = Make<N>(4);
      m_plus = ShiftLeft(Make<N>(1), e + 1);
    }
    m_minus = ShiftLeft(Make<N>(1), e);
  } else if (!lower_closer) {
    r = ShiftLeft(Make<N>(f), 1);
    s = ShiftLeft(Make<N>(1), 1 - e);
    m_plus = Make<N>(1);
    m_minus = Make<N>(1);
  } else {
    r = ShiftLeft(Make<N>(f), 2);
    s = ShiftLeft(Make<N>(1), 2 - e);
    m_plus = Make<N>(2);
    m_minus = Make<N>(1);
  }
  if (k >= 0) {
    s = TimesPowerOfTen(s, k);
  } else {
    r = TimesPowerOfTen(r, -k);
    m_plus = TimesPowerOfTen(m_plus, -k);
    m_minus = TimesPowerOfTen(m_minus, -k);
  }
  // The estimate of k may be one too low: then the upper half-way point reaches 10^k.
  const int reach = Compare(r + m_plus, s);
  if (even ? reach >= 0 : reach > 0) {
    s = Times(s, 10);
    ++k;
  }

  Decimal out;
  out.point = k;
  for (;;) {
    r = Times(r, 10);
    m_plus = Times(m_plus, 10);
    m_minus = Times(m_minus, 10);
    int digit = TakeDigit(r, s);
    const int low = Compare(r, m_minus);
    const int high = Compare(r + m_plus, s);
    const bool low_ok = even ? low <= 0 : low < 0;     // these digits are in reach
    const bool high_ok = even ? high >= 0 : high > 0;  // and so are they plus one
    if (!low_ok && !high_ok && out.count < 19) {
      out.digits[out.count++] = static_cast<char>('0' + digit);
      continue;
    }
    if (low_ok && high_ok) {
      // Both: the nearer one; exactly half way, the even one.
      const int half = Compare(ShiftLeft(r, 1), s);
      if (half > 0 || (half == 0 && digit % 2 == 1)) ++digit;
    } else if (high_ok) {
      ++digit;
    }
    // A last digit of 10 carries into the digits before it.
    int at = out.count;
    while (digit == 10 && at > 0) {
      digit = out.digits[--at] - '0' + 1;
    }
    if (digit == 10) {  // all nines: one digit, a place higher
      out.digits[0] = '1';
      out.count = 1;
      ++out.point;
    } else {
      out.digits[at] = static_cast<char>('0' + digit);
      out.count = at + 1;
    }
    break;
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  return out;
}

}  // namespace shortest

// For a finite value above 0.
inline Decimal ShortestDigits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t f = biased == 0 ? fraction : fraction | uint64_t{1} << 52;
  const int e = (biased == 0 ? 1 : biased) - 1075;
  // At a power of two the double below is half as far away as the one above.
  const bool lower_closer = fraction == 0 && biased > 1;
  // The place of the first digit, from the value's binary length: exact or one too low.
  const int binary_exponent = e + std::bit_width(f) - 1;  // 2^this <= value < 2^(this+1)
  const int k = static_cast<int>(std::ceil(binary_exponent * 0.30102999566398119521 - 1e-9));
  // Every number held stays below 20 s. Below 1, s is 2^(2 - e) at most; from 1 up to
  // 2^53 it is at most ten times r, which is below 2^55: what a run writes needs 64 bits.
  if (e < 0 && (k >= 0 || 2 - e <= 59)) {
    return shortest::Generate<uint64_t>(f, e, lower_closer, k);
  }
#if defined(EVOFIELD_HAS_INT128)
  if (e >= -120 && e <= 60) return shortest::Generate<shortest::Wide>(f, e, lower_closer, k);
#endif
  return shortest::Generate<shortest::Big>(f, e, lower_closer, k);
}

}  // namespace real_text
