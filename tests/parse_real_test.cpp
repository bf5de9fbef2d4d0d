#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "tests/support/exact_digits.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLeastNormal = std::numeric_limits<double>::min();

struct RealCase {
  const char* name;
  const char* text;
  double value;
};

constexpr RealCase kRealCases[] = {
    {"empty", "", 0},
    {"zero", "0", 0},
    {"zero_point_zero", "0.0", 0},
    {"lone_point", ".", 0},
    {"lone_sign", "-", 0},
    {"sign_and_point", "+.", 0},
    {"sign_then_space", "- 5", 0},
    {"word", "abc", 0},
    {"inf_is_no_number", "inf", 0},
    {"infinity_is_no_number", "infinity", 0},
    {"nan_is_no_number", "nan", 0},
    {"hex_is_no_number", "0x10", 0},
    {"zero_with_large_exponent", "0e99", 0},
    {"only_space", " \t ", 0},
    {"comma_is_no_point", ",5", 0},
    {"e_exponent", "1e3", 1000},
    {"capital_e_exponent", "1E3", 1000},
    {"d_exponent", "1d3", 1000},
    {"capital_d_with_sign", "1D+3", 1000},
    {"plain", "1000", 1000},
    {"signed_padded_exponent", "1e+03", 1000},
    {"d_negative_exponent", "25d-1", 2.5},
    {"exponent_letter_alone", "1e", 1},
    {"exponent_plus_alone", "1e+", 1},
    {"exponent_minus_alone", "1e-", 1},
    {"space_before_exponent", "1 e3", 1},
    {"d_letter_alone", "7d", 7},
    {"exponent_then_letter", "1ex", 1},
    {"comma_ends_number", "1,5", 1},
    {"minus_ends_number", "1-2", 1},
    {"double_exponent", "1e2e3", 100},
    {"unit_after", "2.5kg", 2.5},
    {"leading_space", " 70", 70},
    {"leading_tab", "\t70", 70},
    {"every_white_space", "\t\n\v\f\r 70", 70},
    {"trailing_unit", "70 lb", 70},
    {"point_first", ".5", 0.5},
    {"zero_point", "0.5", 0.5},
    {"negative_exponent", "5e-1", 0.5},
    {"trailing_point", "5.", 5},
    {"trailing_point_exponent", "5.e1", 50},
    {"feet_and_inches", "5'11", 5},
    {"two_points", "1.2.3", 1.2},
    {"negative", "-150", -150},
    {"plus", "+150", 150},
    {"leading_zeros", "000150.2500", 150.25},
    {"non_breaking_space_is_not_space",
     "\xA0"
     "7",
     0},
    {"high_byte_ends_number", "7\xB2", 7},
    {"overflow", "1e999", kInf},
    {"negative_overflow", "-1e999", -kInf},
    {"largest_double", "1.7976931348623157e308", 1.7976931348623157e308},
    {"rounds_to_largest", "1.7976931348623158e308", 1.7976931348623157e308},
    {"rounds_to_2_to_1024", "1.7976931348623159e308", kInf},
    {"d_overflow", "1d309", kInf},
    {"subnormal_gives_zero", "1e-310", 0},
    {"just_below_normal_gives_zero", "2e-308", 0},
    {"far_below", "1e-999", 0},
    {"least_subnormal_gives_zero", "4.9406564584124654e-324", 0},
    {"above_least_normal", "3e-308", 3e-308},
    {"least_normal", "2.2250738585072014e-308", kLeastNormal},
    // The band where a subnormal-precision conversion rounds up to 2^-1022
    // but 53-bit rounding does not: [2^-1022 - 2^-1075, 2^-1022 - 2^-1076).
    {"below_band", "2.2250738585072011e-308", 0},
    {"inside_band", "2.2250738585072012e-308", 0},
    {"above_band", "2.2250738585072013e-308", kLeastNormal},
    {"negative_inside_band", "-2.2250738585072012e-308", 0},
};

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A decimal value digits * 10^exponent, written as from_chars reads it.
struct DecimalText {
  std::string digits;
  long exponent;
};

std::string Written(const DecimalText& number) {
  return number.digits + "e" + std::to_string(number.exponent);
}

// The exact value c * 2^e.
DecimalText Dyadic(std::uint64_t c, int e) {
  if (e >= 0) return {ExactDigits(c, e, 0), 0};
  return {ExactDigits(c, 0, -e), e};
}

// The same value followed by zeros and a 1: just above it.
DecimalText NudgedUp(const DecimalText& number, int zeros) {
  return {
      number.digits + std::string(static_cast<std::size_t>(zeros), '0') + "1",
      number.exponent - zeros - 1};
}

// One unit less in the last digit, then nines: just below it.
DecimalText NudgedDown(const DecimalText& number, int nines) {
  DecimalText lower = number;
  std::size_t i = lower.digits.size();
  while (i > 0 && lower.digits[i - 1] == '0') lower.digits[--i] = '9';
  if (i > 0) --lower.digits[i - 1];
  lower.digits += std::string(static_cast<std::size_t>(nines), '9');
  lower.exponent -= nines;
  return lower;
}

// Significant digits and the point: value = 0.digits * 10^point, for texts
// in from_chars' syntax whose exponent fits a long.
struct Normalized {
  std::string digits;
  long point;
};

Normalized Normalize(const std::string& text) {
  std::string digits;
  long integerDigits = 0;
  std::size_t i = text[0] == '-' ? 1 : 0;
  bool inFraction = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      inFraction = true;
      continue;
    }
    digits += text[i];
    if (!inFraction) ++integerDigits;
  }
  const long exponent = i < text.size() ? std::stol(text.substr(i + 1)) : 0;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {"", 0};
  const std::size_t last = digits.find_last_not_of('0');
  return {digits.substr(first, last - first + 1),
          integerDigits - static_cast<long>(first) + exponent};
}

// a < b for nonzero normalized values.
bool IsLess(const Normalized& a, const Normalized& b) {
  if (a.point != b.point) return a.point < b.point;
  return a.digits < b.digits;  // no trailing zeros: string order is value order
}

// The least magnitude that rounds to 2^-1022 at 53 bits: 2^-1022 - 2^-1076.
const Normalized& NormalLimit() {
  static const Normalized limit =
      Normalize(Written(Dyadic((std::uint64_t{1} << 54) - 1, -1076)));
  return limit;
}

double FromChars(const std::string& text) {
  double value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

TEST(ParseLeadingReal, Cases) {
  for (const RealCase& c : kRealCases) {
    SCOPED_TRACE(c.name);
    const double value = ParseLeadingReal(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_FALSE(std::isnan(value));
  }
}

TEST(ParseLeadingReal, SignOfZero) {
  EXPECT_TRUE(std::signbit(ParseLeadingReal("-0")));
  EXPECT_TRUE(std::signbit(ParseLeadingReal("-0.0e5")));
  EXPECT_FALSE(std::signbit(ParseLeadingReal("0")));
  EXPECT_FALSE(std::signbit(ParseLeadingReal("1e-400")));
  EXPECT_TRUE(std::signbit(ParseLeadingReal("-1e-400")));
}

TEST(ParseLeadingReal, UnderflowBandAtItsExactEdges) {
  // 2^-1022 - 2^-1075 = (2^53 - 1) * 5^1075 * 10^-1075, where a
  // subnormal-precision conversion starts rounding up to 2^-1022, and
  // 2^-1022 - 2^-1076 = (2^54 - 1) * 5^1076 * 10^-1076, where 53-bit
  // rounding with an unbounded exponent starts to.
  const std::string bandLow = ExactDigits((1ull << 53) - 1, 0, 1075) + "e-1075";
  const std::string limitDigits = ExactDigits((1ull << 54) - 1, 0, 1076);
  const std::string limit = limitDigits + "e-1076";
  std::string belowLimit = limitDigits;
  ASSERT_EQ(belowLimit.back(), '5');
  belowLimit.back() = '4';
  belowLimit += "e-1076";
  const std::string aboveLimit = limitDigits + "0000001e-1083";

  // The band exists: the standard conversion gives 2^-1022 in it.
  EXPECT_EQ(FromChars(bandLow), kLeastNormal);
  EXPECT_EQ(FromChars(belowLimit), kLeastNormal);

  EXPECT_EQ(ParseLeadingReal(bandLow.c_str()), 0.0);
  EXPECT_EQ(ParseLeadingReal(belowLimit.c_str()), 0.0);
  EXPECT_EQ(ParseLeadingReal(limit.c_str()), kLeastNormal);  // tie to even
  EXPECT_EQ(ParseLeadingReal(aboveLimit.c_str()), kLeastNormal);
  EXPECT_EQ(ParseLeadingReal(("-" + limit).c_str()), -kLeastNormal);
  // The same edge written with a point and a 'd' exponent.
  const std::string pointed = "0." + limitDigits + "D-307";
  EXPECT_EQ(ParseLeadingReal(pointed.c_str()), kLeastNormal);
  const std::string pointedBelow = "0." + belowLimit.substr(0, 769) + "d-307";
  EXPECT_EQ(ParseLeadingReal(pointedBelow.c_str()), 0.0);
}

TEST(ParseLeadingReal, LongMantissas) {
  const std::string ones = "1" + std::string(258, '0');  // 259 characters
  EXPECT_EQ(ParseLeadingReal(ones.c_str()), 1e258);
  const std::string small = "0." + std::string(256, '0') + "5";
  ASSERT_EQ(small.size(), 259u);
  EXPECT_EQ(ParseLeadingReal(small.c_str()), 5e-257);
  std::string digits;
  for (int i = 0; i < 259; ++i) digits += static_cast<char>('1' + i % 9);
  EXPECT_EQ(ParseLeadingReal(digits.c_str()), FromChars(digits));
  const std::string pointed =
      digits.substr(0, 100) + "." + digits.substr(100, 158);
  EXPECT_EQ(ParseLeadingReal(pointed.c_str()), FromChars(pointed));
  const std::string scaled = "0." + std::string(299, '0') + "1e301";
  EXPECT_EQ(ParseLeadingReal(scaled.c_str()), 10.0);
}

TEST(ParseLeadingReal, DigitsBeyondTheKeptOnesStillDecideATie) {
  // 2^53 + 1 lies halfway between 2^53 and 2^53 + 2: alone it rounds to even
  // (2^53), and any nonzero digit far behind it tips it up.
  const std::string tie = "9007199254740993";
  EXPECT_EQ(ParseLeadingReal(tie.c_str()), 9007199254740992.0);
  const std::string tipped = tie + "." + std::string(2000, '0') + "1";
  EXPECT_EQ(ParseLeadingReal(tipped.c_str()), 9007199254740994.0);
  const std::string zeros = tie + "." + std::string(2000, '0');
  EXPECT_EQ(ParseLeadingReal(zeros.c_str()), 9007199254740992.0);
}

TEST(ParseLeadingReal, ExponentDigitRunsOfAnyLength) {
  const std::string padded = "1e" + std::string(1000, '0') + "3";
  EXPECT_EQ(ParseLeadingReal(padded.c_str()), 1000.0);
  const std::string huge = "1e" + std::string(1000, '9');
  EXPECT_EQ(ParseLeadingReal(huge.c_str()), kInf);
  const std::string tiny = "1d-" + std::string(1000, '9');
  EXPECT_EQ(ParseLeadingReal(tiny.c_str()), 0.0);
  const std::string zero = "0e" + std::string(1000, '9');
  EXPECT_EQ(ParseLeadingReal(zero.c_str()), 0.0);
  // A long mantissa pulls a large exponent back into range.
  const std::string balanced =
      "0." + std::string(2000, '0') + "15e" + "0002001";
  EXPECT_EQ(ParseLeadingReal(balanced.c_str()), 1.5);
}

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// A midpoint (2m + 1) * 2^(e - 1) between m * 2^e and (m + 1) * 2^e
// (2^52 <= m < 2^53), and what the rule gives for it exactly, just above it
// and just below it. Expected values are written as hexadecimal literals
// from m and e by hand; the rule's limits (0 below 2^-1022, infinity from
// 2^1024) are applied to them.
struct MidpointCase {
  const char* name;
  std::uint64_t m;
  int e;
  double tie;
  double above;
  double below;
};

// clang-format off
constexpr MidpointCase kMidpointCases[] = {
    {"one_rounds_to_even_below", 0x10000000000000, -52, 1.0, 0x10000000000001p-52, 1.0},
    {"odd_lower_rounds_up", 0x10000000000001, -52, 0x10000000000002p-52, 0x10000000000002p-52, 0x10000000000001p-52},
    {"integer_two_to_53_plus_one", 0x10000000000000, 1, 0x1p53, 0x10000000000001p1, 0x1p53},
    {"tenth", 0x1999999999999a, -56, 0x1999999999999ap-56, 0x1999999999999bp-56, 0x1999999999999ap-56},
    {"odd_near_1e_minus_300", 0x1234567890abcd, -1050, 0x1234567890abcep-1050, 0x1234567890abcep-1050, 0x1234567890abcdp-1050},
    // (2^54 - 1) * 2^-1076: 769 significant digits.
    {"least_normal_edge", 0x1fffffffffffff, -1075, 0x1p-1022, 0x1p-1022, 0.0},
    {"above_least_normal", 0x10000000000000, -1074, 0x1p-1022, 0x10000000000001p-1074, 0x1p-1022},
    {"odd_above_least_normal", 0x10000000000001, -1074, 0x10000000000002p-1074, 0x10000000000002p-1074, 0x10000000000001p-1074},
    {"below_least_normal_edge", 0x1ffffffffffffe, -1075, 0.0, 0.0, 0.0},
    // 807 significant digits, more than are kept: still 0.
    {"far_below_longer_than_kept", 0x1fffffffffffff, -1130, 0.0, 0.0, 0.0},
    // DBL_MAX's mantissa is odd: its midpoint with 2^1024 rounds up.
    {"largest_finite_edge", 0x1fffffffffffff, 971, kInf, kInf, kLargest},
    {"below_largest_finite", 0x1ffffffffffffe, 971, 0x1ffffffffffffep971, kLargest, 0x1ffffffffffffep971},
};
// clang-format on

// The same value as text: with a point at `pointAt` digits (if not npos),
// an optional sign and the given exponent letter.
std::string Spelled(const DecimalText& number, std::size_t pointAt,
                    const char* sign, char letter) {
  std::string text = sign;
  long exponent = number.exponent;
  if (pointAt == std::string::npos) {
    text += number.digits;
  } else {
    text +=
        number.digits.substr(0, pointAt) + "." + number.digits.substr(pointAt);
    exponent += static_cast<long>(number.digits.size() - pointAt);
  }
  return text + letter + std::to_string(exponent);
}

void ExpectRounding(const DecimalText& number, double expected) {
  struct Form {
    std::size_t pointAt;
    const char* sign;
    char letter;
  };
  const Form forms[] = {
      {std::string::npos, "", 'e'},
      {0, "-", 'E'},
      {1, "+", 'd'},
      {number.digits.size(), "-", 'D'},
  };
  for (const Form& form : forms) {
    const std::string text =
        Spelled(number, form.pointAt, form.sign, form.letter);
    const double value = ParseLeadingReal(text.c_str());
    const double signedExpected = *form.sign == '-' ? -expected : expected;
    EXPECT_EQ(BitsOf(value), BitsOf(signedExpected))
        << text.substr(0, 60) << "... (" << text.size() << " characters)";
  }
  // Where the rule and a standard conversion agree, the hand-written
  // expectation is checked against the standard one too.
  if (expected > kLeastNormal && expected <= kLargest) {
    EXPECT_EQ(FromChars(Written(number)), expected);
  }
}

}  // namespace

TEST(ParseLeadingReal, MidpointsRoundToEvenAndNeighboursAway) {
  for (const MidpointCase& c : kMidpointCases) {
    SCOPED_TRACE(c.name);
    const DecimalText tie = Dyadic(2 * c.m + 1, c.e - 1);
    {
      SCOPED_TRACE("exact midpoint");
      ExpectRounding(tie, c.tie);
    }
    {
      SCOPED_TRACE("midpoint then 1");
      ExpectRounding(NudgedUp(tie, 0), c.above);
    }
    {
      SCOPED_TRACE("midpoint then 900 zeros and 1");
      ExpectRounding(NudgedUp(tie, 900), c.above);
    }
    // 800 digits are kept: the digit that decides lies at the edge, where
    // the binary scaling pushes it out of the kept ones and back in.
    const int length = static_cast<int>(tie.digits.size());
    for (int decidingDigit = std::max(798, length + 1); decidingDigit <= 802;
         ++decidingDigit) {
      SCOPED_TRACE("deciding digit at " + std::to_string(decidingDigit));
      ExpectRounding(NudgedUp(tie, decidingDigit - length - 1), c.above);
      ExpectRounding(NudgedDown(tie, decidingDigit - length), c.below);
    }
    {
      SCOPED_TRACE("last digit one less");
      ExpectRounding(NudgedDown(tie, 0), c.below);
    }
    {
      SCOPED_TRACE("last digit one less, then 900 nines");
      ExpectRounding(NudgedDown(tie, 900), c.below);
    }
  }
  EXPECT_EQ(Dyadic(0x3fffffffffffff, -1076).digits.size(), 769u);
  EXPECT_GT(Dyadic(0x3fffffffffffff, -1131).digits.size(), 800u);
}

namespace {

// splitmix64: the same texts on every run.
struct Random {
  std::uint64_t state;
};

std::uint64_t Next(Random& random) {
  std::uint64_t z = (random.state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

std::uint64_t Below(Random& random, std::uint64_t bound) {
  return Next(random) % bound;
}

// A position or length below the bound (size_t is 32 bits on Windows).
std::size_t IndexBelow(Random& random, std::size_t bound) {
  return static_cast<std::size_t>(Below(random, bound));
}

int Between(Random& random, int low, int high) {
  return low + static_cast<int>(
                   Below(random, static_cast<std::uint64_t>(high - low + 1)));
}

std::string RandomDigits(Random& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i)
    digits += static_cast<char>('0' + Below(random, 10));
  return digits;
}

// A long mantissa of random digits, sometimes with long runs of zeros or
// nines, scaled anywhere from far below 2^-1022 to far above 2^1024.
DecimalText RandomLongNumber(Random& random) {
  const int kind = Between(random, 0, 9);
  const int count = kind < 3   ? Between(random, 1, 19)
                    : kind < 7 ? Between(random, 20, 300)
                    : kind < 9 ? Between(random, 300, 820)
                               : Between(random, 820, 1100);
  std::string digits = RandomDigits(random, count);
  if (Below(random, 4) == 0 && count > 2) {
    const std::size_t at = IndexBelow(random, static_cast<std::size_t>(count));
    const char fill = Below(random, 2) == 0 ? '0' : '9';
    for (std::size_t i = at; i < digits.size(); ++i) digits[i] = fill;
    if (Below(random, 2) == 0) digits.back() = '1';
  }
  const int point = Below(random, 3) == 0 ? Between(random, -25, 25)
                                          : Between(random, -345, 320);
  return {digits, point - count};
}

// A midpoint between two 53-bit values, or near the two limits a value on
// a finer binary grid, then nudged up or down or cut short.
DecimalText RandomNearHalfway(Random& random) {
  const std::uint64_t m =
      (std::uint64_t{1} << 52) + Below(random, std::uint64_t{1} << 52);
  DecimalText exact;
  switch (Below(random, 5)) {
    case 0:  // anywhere in range
      exact = Dyadic(2 * m + 1, Between(random, -1130, 972) - 1);
      break;
    case 1:  // midpoints around 2^-1022
      exact = Dyadic(2 * m + 1, Between(random, -1085, -1068) - 1);
      break;
    case 2:  // midpoints around 2^1024
      exact = Dyadic(2 * m + 1, Between(random, 962, 972) - 1);
      break;
    case 3: {  // c * 2^-(1078 + k): steps of 2^-1078 and finer around the
               // band [2^-1022 - 2^-1075, 2^-1022 - 2^-1076)
      const int k = Between(random, 0, 2);
      const std::uint64_t c = (std::uint64_t{1} << (56 + k)) -
                              (std::uint64_t{16} << k) +
                              Below(random, (std::uint64_t{16} << k) + 16);
      exact = Dyadic(c, -1078 - k);
      break;
    }
    default: {  // c * 2^969, c near 2^55: quarter steps around 2^1024
      const std::uint64_t c = (std::uint64_t{1} << 55) - 40 + Below(random, 80);
      exact = Dyadic(c, 969);
      break;
    }
  }
  switch (Below(random, 6)) {
    case 0:
      return exact;
    case 1: {  // up to 900 zeros, often ending near the 800th digit
      const int length = static_cast<int>(exact.digits.size());
      return NudgedUp(
          exact, Below(random, 2) == 0
                     ? Between(random, 0, 900)
                     : std::max(0, Between(random, 795, 805) - length - 1));
    }
    case 2: {
      const int length = static_cast<int>(exact.digits.size());
      return NudgedDown(exact,
                        Below(random, 2) == 0
                            ? Between(random, 0, 900)
                            : std::max(0, Between(random, 795, 805) - length));
    }
    case 3: {  // the leading digits only
      const std::size_t keep = 1 + IndexBelow(random, exact.digits.size());
      return {exact.digits.substr(0, keep),
              exact.exponent + static_cast<long>(exact.digits.size() - keep)};
    }
    case 4: {  // one digit changed
      DecimalText changed = exact;
      changed.digits[IndexBelow(random, changed.digits.size())] =
          static_cast<char>('0' + Below(random, 10));
      return changed;
    }
    default: {  // the same value with trailing zeros
      const std::size_t zeros = IndexBelow(random, 40);
      return {exact.digits + std::string(zeros, '0'),
              exact.exponent - static_cast<long>(zeros)};
    }
  }
}

// A double written back with up to 40 significant digits.
DecimalText RandomPrintedDouble(Random& random) {
  std::uint64_t bits = Next(random) & 0x7fffffffffffffff;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) value = 1.5;
  char printed[96];
  std::snprintf(printed, sizeof printed, "%.*e", Between(random, 0, 40), value);
  const std::string text = printed;
  const std::size_t e = text.find('e');
  std::string digits = text.substr(0, e);
  const std::size_t point = digits.find('.');
  long exponent = std::stol(text.substr(e + 1));
  if (point != std::string::npos) {
    exponent -= static_cast<long>(digits.size() - point - 1);
    digits.erase(point, 1);
  }
  return {digits, exponent};
}

struct ReferenceTally {
  int equal = 0;        // bit-equal to a finite from_chars result > 2^-1022
  int overflow = 0;     // from_chars out of range, the rule infinite
  int zero = 0;         // zero, subnormal or out of range below
  int band = 0;         // from_chars 2^-1022 where the rule gives 0
  int leastNormal = 0;  // both 2^-1022
};

// The rule's value of `text` against from_chars' reading of `standard`, the
// same number in its syntax. Where from_chars gives a finite value above
// 2^-1022 both must be the same double; elsewhere the rule's limits decide,
// checked exactly.
void ExpectAgreement(const std::string& text, const std::string& standard,
                     bool negative, ReferenceTally& tally) {
  const double value = ParseLeadingReal(text.c_str());
  ASSERT_FALSE(std::isnan(value)) << text;
  EXPECT_EQ(std::signbit(value), negative) << text;
  double reference = 0;
  const std::from_chars_result read = std::from_chars(
      standard.data(), standard.data() + standard.size(), reference);
  ASSERT_EQ(read.ptr, standard.data() + standard.size()) << standard;
  const double magnitude = std::fabs(value);
  if (read.ec == std::errc::result_out_of_range) {
    if (Normalize(standard).point > 0) {
      EXPECT_EQ(magnitude, kInf) << text;
      ++tally.overflow;
    } else {
      EXPECT_EQ(magnitude, 0.0) << text;
      ++tally.zero;
    }
    return;
  }
  ASSERT_EQ(read.ec, std::errc()) << standard;
  const double referenceMagnitude = std::fabs(reference);
  if (referenceMagnitude > kLeastNormal) {
    EXPECT_EQ(BitsOf(value), BitsOf(reference)) << text;
    ++tally.equal;
  } else if (referenceMagnitude < kLeastNormal) {
    EXPECT_EQ(magnitude, 0.0) << text;
    ++tally.zero;
  } else if (IsLess(Normalize(standard), NormalLimit())) {
    EXPECT_EQ(magnitude, 0.0) << text;
    ++tally.band;
  } else {
    EXPECT_EQ(magnitude, kLeastNormal) << text;
    ++tally.leastNormal;
  }
}

}  // namespace

// The reference is std::from_chars, a correctly rounded conversion written
// independently of ours, on the same number in its own syntax (no white
// space, no '+', 'e' exponents, nothing after); the texts are random digit
// runs, midpoints and their neighbours made with exact integer arithmetic,
// and printed doubles, from a fixed seed.
TEST(ParseLeadingReal, AgreesWithStandardConversionOnGeneratedTexts) {
  Random random{20240611};
  ReferenceTally tally;
  const char* const kSpaces[] = {"", "", " ", "\t", "  \n", "\r\v\f "};
  const char* const kTails[] = {"",  "",   "kg",  " lb", "e", "E+",  "d-",
                                "x", ",5", "'11", "-2",  "+", "e+x", "\xB2"};
  for (int i = 0; i < 30000; ++i) {
    const int kind = Between(random, 0, 2);
    const DecimalText number = kind == 0   ? RandomLongNumber(random)
                               : kind == 1 ? RandomNearHalfway(random)
                                           : RandomPrintedDouble(random);
    const bool negative = Below(random, 2) == 0;
    // The same mantissa for both, point anywhere, leading zeros sometimes.
    std::string mantissa = number.digits;
    long exponent = number.exponent;
    if (Below(random, 3) != 0) {
      const std::size_t pointAt = IndexBelow(random, mantissa.size() + 1);
      exponent += static_cast<long>(mantissa.size() - pointAt);
      mantissa.insert(pointAt, ".");
    }
    if (Below(random, 5) == 0)
      mantissa.insert(0, std::string(IndexBelow(random, 30), '0'));
    std::string exponentDigits =
        std::to_string(exponent < 0 ? -exponent : exponent);
    if (Below(random, 8) == 0)
      exponentDigits.insert(0, std::string(IndexBelow(random, 30), '0'));
    const bool withExponent = exponent != 0 || Below(random, 2) == 0;
    std::string standard = (negative ? "-" : "") + mantissa;
    std::string text = std::string(kSpaces[Below(random, 6)]) +
                       (negative                ? "-"
                        : Below(random, 3) == 0 ? "+"
                                                : "") +
                       mantissa;
    if (withExponent) {
      standard += std::string("e") + (exponent < 0 ? "-" : "") + exponentDigits;
      text += "eEdD"[Below(random, 4)];
      text += exponent < 0 ? "-" : Below(random, 2) == 0 ? "+" : "";
      text += exponentDigits;
    }
    text += kTails[Below(random, sizeof kTails / sizeof kTails[0])];
    SCOPED_TRACE("text " + std::to_string(i));
    ExpectAgreement(text, standard, negative, tally);
  }

  // Every branch of the comparison was taken often.
  EXPECT_GT(tally.equal, 20000);
  EXPECT_GT(tally.overflow, 1000);
  EXPECT_GT(tally.zero, 1500);
  EXPECT_GT(tally.band, 150);
  EXPECT_GT(tally.leastNormal, 400);
}
