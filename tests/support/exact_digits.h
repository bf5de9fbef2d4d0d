// Exact decimal expansions for the tests, the benchmark and the fuzz target:
// reference values near rounding edges are made with integer arithmetic, not
// with the conversion under test.
#ifndef CALORIES_TESTS_SUPPORT_EXACT_DIGITS_H
#define CALORIES_TESTS_SUPPORT_EXACT_DIGITS_H

#include <cstdint>
#include <string>

// The decimal digits of factor * 2^twoPower * 5^fivePower (factor > 0), most
// significant first, without leading zeros.
std::string ExactDigits(std::uint64_t factor, int twoPower, int fivePower);

#endif
