// Properties of the number rules that hold for every input, and the real
// rule compared with std::from_chars; a violation aborts, as does any
// sanitizer report.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "estimate/estimate.h"
#include "tests/support/exact_digits.h"

namespace {

constexpr std::size_t kMaxText = 1024;

void Check(bool holds, const char* what, const char* text) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s for \"%s\"\n", what, text);
  std::abort();
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CheckInteger(const char* text) {
  const std::int32_t value = ParseLeadingInteger(text);
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const char* digits = p + (*p == '-' || *p == '+');
  std::size_t count = 0;
  while (IsDigit(digits[count])) ++count;
  // Up to nine digits nothing wraps, so the standard conversion agrees.
  if (count >= 1 && count <= 9 && *p != '+') {
    std::int32_t expected = 0;
    std::from_chars(p, digits + count, expected);
    Check(value == expected, "integer agrees with from_chars", text);
  }
  if (count == 0) Check(value == 0, "integer without digits is 0", text);
}

// 2^-1022 - 2^-1076 = (2^54 - 1) * 5^1076 * 10^-1076, the least magnitude
// that rounds to 2^-1022 at 53 bits: its significant digits, computed once
// with exact integer arithmetic; the value is 0.digits * 10^-307.
const char* NormalLimitDigits() {
  static const std::string digits =
      ExactDigits((std::uint64_t{1} << 54) - 1, 0, 1076);
  return digits.c_str();
}
constexpr long kNormalLimitPoint = -307;

// Whether 0.digits * 10^point (significant digits, no leading zero) lies
// below the normal limit.
bool IsBelowNormalLimit(const char* digits, std::size_t count, long point) {
  if (point != kNormalLimitPoint) return point < kNormalLimitPoint;
  const char* limit = NormalLimitDigits();
  const std::size_t limitCount = std::strlen(limit);
  for (std::size_t i = 0; i < count || i < limitCount; ++i) {
    const char a = i < count ? digits[i] : '0';
    const char b = i < limitCount ? limit[i] : '0';
    if (a != b) return a < b;
  }
  return false;
}

// The rule's number against std::from_chars on the same number in its
// syntax ('e' for 'd' and 'D', no '+', no white space, nothing after).
// Where from_chars gives a finite value above 2^-1022 the two must be the
// same double; elsewhere the rule's limits decide, checked exactly.
void CheckReal(const char* text) {
  const double value = ParseLeadingReal(text);
  Check(!std::isnan(value), "never NaN", text);
  Check(value == 0.0 || std::fabs(value) >= std::numeric_limits<double>::min(),
        "never subnormal", text);

  // The rule's grammar, scanned here on its own.
  const char* p = text;
  while (IsSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) {
    Check(value == 0.0, "no mantissa digit gives 0", text);
    return;
  }
  Check(std::signbit(value) == negative, "sign of the text", text);

  char copy[kMaxText + 1];
  std::size_t length = 0;
  char digits[kMaxText];  // significant digits, for the exact comparison
  std::size_t digitCount = 0;
  long point = 0;  // value = 0.digits * 10^point once the exponent is added
  bool inFraction = false;
  for (; IsDigit(*p) || (*p == '.' && !inFraction); ++p) {
    copy[length++] = *p;
    if (*p == '.') {
      inFraction = true;
    } else if (digitCount > 0 || *p != '0') {
      digits[digitCount++] = *p;
      if (!inFraction) ++point;
    } else if (inFraction) {
      --point;  // a leading zero after the point
    }
  }
  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    const char* q = p + 1;
    const bool exponentNegative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      copy[length++] = 'e';
      if (exponentNegative) copy[length++] = '-';
      long exponent = 0;
      for (; IsDigit(*q); ++q) {
        copy[length++] = *q;
        // Texts are short: beyond 10^6 the sign of point + exponent is
        // settled.
        if (exponent < 1000000) exponent = exponent * 10 + (*q - '0');
      }
      point += exponentNegative ? -exponent : exponent;
    }
  }
  while (digitCount > 0 && digits[digitCount - 1] == '0') --digitCount;

  double reference = 0.0;
  const std::from_chars_result read =
      std::from_chars(copy, copy + length, reference);
  Check(read.ptr == copy + length, "from_chars reads the whole number", text);
  const double magnitude = std::fabs(value);
  if (read.ec == std::errc::result_out_of_range) {
    Check(digitCount > 0, "out of range only when nonzero", text);
    if (point > 0)
      Check(magnitude == std::numeric_limits<double>::infinity(),
            "overflow gives infinity", text);
    else
      Check(magnitude == 0.0, "underflow gives 0", text);
    return;
  }
  Check(read.ec == std::errc(), "from_chars reads a number", text);
  if (reference > std::numeric_limits<double>::min()) {
    const double expected = negative ? -reference : reference;
    Check(std::memcmp(&value, &expected, sizeof value) == 0,
          "real agrees with from_chars", text);
  } else if (reference < std::numeric_limits<double>::min()) {
    Check(magnitude == 0.0, "below 2^-1022 gives 0", text);
  } else if (IsBelowNormalLimit(digits, digitCount, point)) {
    Check(magnitude == 0.0, "below the normal limit gives 0", text);
  } else {
    Check(magnitude == std::numeric_limits<double>::min(),
          "from the normal limit on gives 2^-1022", text);
  }
}

void CheckFormat(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return;
  double estimate;
  std::memcpy(&estimate, data, sizeof estimate);
  char text[kEstimateTextSize];
  const std::size_t length = FormatEstimate(estimate, text, sizeof text);
  Check(length == std::strlen(text) && length >= 1 && length <= 11,
        "estimate text length", text);
  Check(std::strcmp(text, "-0") != 0, "no negative zero", text);
  if (std::fabs(estimate) < 2147483648.0) {
    const long long truncated = static_cast<long long>(estimate);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%lld", truncated);
    Check(std::strcmp(text, expected) == 0, "estimate text in range", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxText) return 0;
  char text[kMaxText + 1];
  std::memcpy(text, data, size);
  text[size] = '\0';
  CheckInteger(text);
  CheckReal(text);
  CheckFormat(data, size);
  return 0;
}
