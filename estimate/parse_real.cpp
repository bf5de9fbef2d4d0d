#include <cstdint>
#include <cstring>
#include <limits>

#include "estimate/char_classes.h"
#include "estimate/estimate.h"

// One scan of the rule's grammar finds the mantissa's characters and the
// exponent; one converter turns them into the magnitude. The converter is
// ours and exact for texts of any length, in fixed stack storage: short
// mantissas take one IEEE operation, all others are rounded from a decimal
// digit array scaled by powers of two.

namespace {

// A text in memory is shorter than 2^57 characters (the widest address
// space of any target), so an exponent of 10^18 or more puts the value out
// of range whatever the mantissa; saturating there keeps every sum of a
// digit count and the exponent far inside 64 bits.
constexpr std::int64_t kExponentCap = 1000000000000000000;

// Digits kept of a long mantissa. Rounding to 53 bits only compares the
// value with midpoints between adjacent 53-bit values. Of those that decide
// a result (from just below 2^-1022 to just below 2^1024) the longest,
// (2^54 - 1) * 2^-1076, has 769 significant digits, and scaled by the powers
// of two below, the midpoints near the value stay at least that short. A
// value whose dropped digits are not all zero lies strictly between its kept
// 800 digits and the next 800-digit value, where no such midpoint lies: the
// kept digits plus a "truncated" flag (an infinitesimal above them) round as
// the whole text. Shifts keep order, so dropping digits again after each
// shift, into the same flag, keeps this true.
constexpr int kKeptDigits = 800;

// Bits moved by one shift: digit * 2^60 plus a carry below 2^60, or a
// remainder below 2^60 times 10 plus a digit, stays below 2^64.
constexpr int kMaxShift = 60;

// Room in front of the digits for the carry of one left shift: the carry
// stays below 2^60 < 10^19.
constexpr int kCarryRoom = 20;

// kBitsBelowPowerOfTen[p] is the largest k with 2^k <= 10^p (p = 0..18), so
// dividing a value below 10^p by 2^(k + 1) leaves it below 1, and
// multiplying a value below 10^-p by 2^k leaves it below 1. Made with exact
// integer arithmetic: floor(p * log2(10)).
constexpr int kBitsBelowPowerOfTen[] = {0,  3,  6,  9,  13, 16, 19, 23, 26, 29,
                                        33, 36, 39, 43, 46, 49, 53, 56, 59};
constexpr int kTabledPowers =
    static_cast<int>(sizeof kBitsBelowPowerOfTen / sizeof(int));

// 10^0 .. 10^22. 10^k = 2^k * 5^k and 5^22 < 2^53, so each literal is an
// exact double.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kFastPathMaxPower = 22;
// 15 digits stay below 10^15 < 2^53: an exact double.
constexpr int kFastPathMaxDigits = 15;

// A nonzero decimal 0.d1d2...dn * 10^point, digits 0..9 without leading or
// trailing zeros.
struct Decimal {
  std::uint8_t digits[kKeptDigits + kCarryRoom];
  int count;
  int point;
  // Nonzero digits were dropped after the 800th place: the value lies
  // strictly above the kept digits, on the same side of every midpoint as
  // the kept digits plus an infinitesimal.
  bool truncated;
};

void TrimTrailingZeros(Decimal& number) {
  while (number.count > 0 && number.digits[number.count - 1] == 0)
    --number.count;
}

// Divides by 2^shift (shift 1..60), most significant digit first.
void ShiftRight(Decimal& number, int shift) {
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  std::uint64_t remainder = 0;
  int read = 0;
  // Digits past the last are zeros; the value is nonzero, so this ends.
  while ((remainder >> shift) == 0) {
    remainder =
        remainder * 10u + (read < number.count ? number.digits[read] : 0u);
    ++read;
  }
  number.point -= read - 1;
  // Each digit is written before its place is read again: write < read.
  int write = 0;
  for (; read < number.count; ++read) {
    number.digits[write++] = static_cast<std::uint8_t>(remainder >> shift);
    remainder = (remainder & mask) * 10u + number.digits[read];
  }
  // The quotient's tail: at most shift more digits, since 2^-shift has
  // shift decimals. A remainder left when the kept digits are full means
  // nonzero digits follow.
  for (; remainder != 0; remainder = (remainder & mask) * 10u) {
    if (write == kKeptDigits) {
      number.truncated = true;
      break;
    }
    number.digits[write++] = static_cast<std::uint8_t>(remainder >> shift);
  }
  number.count = write;
  TrimTrailingZeros(number);
}

// Multiplies by 2^shift (shift 1..60), least significant digit first, each
// product digit kCarryRoom places to the right of its source; then moves the
// product to the front.
void ShiftLeft(Decimal& number, int shift) {
  std::uint64_t carry = 0;
  for (int read = number.count - 1; read >= 0; --read) {
    const std::uint64_t product =
        (std::uint64_t{number.digits[read]} << shift) + carry;
    number.digits[read + kCarryRoom] = static_cast<std::uint8_t>(product % 10u);
    carry = product / 10u;
  }
  int first = kCarryRoom;
  for (; carry != 0; carry /= 10u)
    number.digits[--first] = static_cast<std::uint8_t>(carry % 10u);
  const int length = number.count + kCarryRoom - first;
  number.point += kCarryRoom - first;
  for (int i = 0; i < length; ++i) number.digits[i] = number.digits[first + i];
  number.count = length;
  if (number.count > kKeptDigits) {
    for (int i = kKeptDigits; i < length; ++i)
      if (number.digits[i] != 0) number.truncated = true;
    number.count = kKeptDigits;
  }
  TrimTrailingZeros(number);
}

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Rounds 0.digits * 10^point (point in [-330, 310]) to 53 significant bits,
// ties to even, and applies the rule's limits.
double RoundDecimal(Decimal& number) {
  // value = number * 2^binaryExponent throughout.
  int binaryExponent = 0;
  while (number.point > 0) {
    const int shift = number.point < kTabledPowers
                          ? kBitsBelowPowerOfTen[number.point] + 1
                          : kMaxShift;
    ShiftRight(number, shift);
    binaryExponent += shift;
  }
  // Now below 1; scale up, never past 1, until in [1/2, 1).
  while (number.point < 0 || (number.point == 0 && number.digits[0] < 5)) {
    const int shift = number.point == 0 ? 1
                      : -number.point < kTabledPowers
                          ? kBitsBelowPowerOfTen[-number.point]
                          : kMaxShift;
    ShiftLeft(number, shift);
    binaryExponent -= shift;
  }

  // In [2^52, 2^53) now: 16 integer digits, then the fraction.
  ShiftLeft(number, 53);
  std::uint64_t mantissa = 0;
  for (int i = 0; i < number.point; ++i)
    mantissa = mantissa * 10u + (i < number.count ? number.digits[i] : 0u);
  bool roundUp = false;
  if (number.point < number.count) {
    const int next = number.digits[number.point];
    const bool beyondHalf = number.point + 1 < number.count || number.truncated;
    roundUp = next > 5 || (next == 5 && (beyondHalf || (mantissa & 1u) != 0));
  }
  if (roundUp) ++mantissa;
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  if (mantissa == 2 * kHidden) {
    mantissa = kHidden;
    ++binaryExponent;
  }

  // value = (mantissa / 2^52) * 2^(binaryExponent - 1).
  const int biased = binaryExponent - 1 + 1023;
  if (biased >= 2047) return std::numeric_limits<double>::infinity();
  if (biased <= 0) return 0.0;
  return FromBits((static_cast<std::uint64_t>(biased) << 52) |
                  (mantissa - kHidden));
}

// The general case of ConvertMagnitude below, on its own so that the short
// texts' path does not carry its digit array.
double ConvertLongMantissa(const char* begin, const char* point,
                           const char* first, const char* end,
                           std::int64_t leadingZeros,
                           std::int64_t decimalPoint) {
  const char* last = end - 1;
  while (*last == '0' || *last == '.') --last;  // stops at *first at latest
  const std::int64_t significant =
      (last - begin) - (last > point ? 1 : 0) - leadingZeros + 1;

  // From 10^310 on every value is at least 2^1024 (about 1.8 * 10^308);
  // below 10^-330 every value rounds to far less than 2^-1022 (about
  // 2.2 * 10^-308). The margins keep the scaling's exponents small.
  if (decimalPoint > 310) return std::numeric_limits<double>::infinity();
  if (decimalPoint < -330) return 0.0;

  Decimal number;
  number.count = 0;
  number.point = static_cast<int>(decimalPoint);
  // The last significant digit is nonzero: dropping it sets the flag.
  number.truncated = significant > kKeptDigits;
  for (const char* c = first; c <= last && number.count < kKeptDigits; ++c)
    if (*c != '.')
      number.digits[number.count++] = static_cast<std::uint8_t>(*c - '0');
  TrimTrailingZeros(number);
  return RoundDecimal(number);
}

// The magnitude of a mantissa [begin, end) times 10^exponent: the integer
// digits run from begin to point, where a '.' may follow, then fraction
// digits.
double ConvertMagnitude(const char* begin, const char* point, const char* end,
                        std::int64_t exponent) {
  const char* first = begin;
  while (first < end && (*first == '0' || *first == '.')) ++first;
  if (first == end) return 0.0;

  // Digit positions skip the point, if there is one.
  const std::int64_t integerDigits = point - begin;
  const std::int64_t leadingZeros = (first - begin) - (first > point ? 1 : 0);
  // value = 0.(digits from first on) * 10^decimalPoint.
  const std::int64_t decimalPoint = integerDigits - leadingZeros + exponent;

  // Up to 15 digits as an integer w, and 10^|q| up to 10^22, are both exact
  // doubles, so the one IEEE multiplication or division below is the
  // correctly rounded value of w * 10^q. Its results lie between 10^-22 and
  // 10^37, far inside the normal range, so the rule's limits never apply.
  if (end - first <= kFastPathMaxDigits + 1) {  // the digits and a point
    std::uint64_t whole = 0;
    int digits = 0;
    for (const char* c = first; c < end; ++c) {
      if (*c == '.') continue;
      whole = whole * 10u + static_cast<std::uint64_t>(*c - '0');
      ++digits;
    }
    const std::int64_t power = decimalPoint - digits;
    if (digits <= kFastPathMaxDigits && power >= -kFastPathMaxPower &&
        power <= kFastPathMaxPower) {
      const double w = static_cast<double>(whole);
      return power >= 0 ? w * kExactPowersOfTen[power]
                        : w / kExactPowersOfTen[-power];
    }
  }

  return ConvertLongMantissa(begin, point, first, end, leadingZeros,
                             decimalPoint);
}

bool IsExponentLetter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D';
}

}  // namespace

double ParseLeadingReal(const char* text) {
  const char* p = SkipRuleSpace(text);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char* const begin = p;
  while (IsRuleDigit(*p)) ++p;
  const char* const point = p;
  // "5." is a number; "." alone is not.
  if (*p == '.' && (p > begin || IsRuleDigit(p[1]))) {
    ++p;
    while (IsRuleDigit(*p)) ++p;
  }
  if (p == begin) return 0.0;
  const char* const end = p;

  // Without digits after it (and its sign) the letter is not part of the
  // number, and the exponent stays 0.
  std::int64_t exponent = 0;
  if (IsExponentLetter(*p)) {
    const char* q = p + 1;
    const bool exponentNegative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    for (; IsRuleDigit(*q); ++q) {
      exponent = exponent >= kExponentCap / 10 ? kExponentCap
                                               : exponent * 10 + (*q - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }

  const double magnitude = ConvertMagnitude(begin, point, end, exponent);
  return negative ? -magnitude : magnitude;
}
