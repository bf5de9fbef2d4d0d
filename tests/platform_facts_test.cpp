// What the arithmetic assumes of the platform it runs on.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <limits>

// What the compiler knows: a build that breaks these does not compile.
static_assert(std::numeric_limits<double>::is_iec559, "IEEE 754 doubles");
static_assert(sizeof(double) == 8 && DBL_MANT_DIG == 53, "binary64 doubles");
static_assert(FLT_EVAL_METHOD == 0, "doubles evaluated as doubles, not wider");

TEST(PlatformFacts, RoundsToNearestAtRunTime) {
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(PlatformFacts, NoExtendedIntermediatesAndNoFusing) {
  // x87 registers keep a wider exponent even at 53-bit precision, so the
  // overflowing product would come back finite.
  volatile double large = 1e308;
  volatile double ten = 10.0;
  const double roundTrip = (large * ten) / ten;
  EXPECT_EQ(roundTrip, std::numeric_limits<double>::infinity());
  volatile double a = 0x1.0000000000001p0;
  volatile double b = 0x1.0000000000001p0;
  // With a fused multiply-add the low product bits would survive.
  const double exact = a * b - 0x1.0000000000002p0;
  EXPECT_EQ(exact, 0.0);
}
