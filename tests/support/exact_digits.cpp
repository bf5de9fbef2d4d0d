#include "tests/support/exact_digits.h"

#include <cstdio>
#include <vector>

// In base-10^9 limbs multiplied by factors below 2^32.
std::string ExactDigits(std::uint64_t factor, int twoPower, int fivePower) {
  constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs;  // little-endian
  for (; factor != 0; factor /= kBase)
    limbs.push_back(static_cast<std::uint32_t>(factor % kBase));
  auto multiply = [&](std::uint32_t by) {
    // limb * by + carry < 10^9 * 2^32 + 2^32 < 2^63.
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * by + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    for (; carry != 0; carry /= kBase)
      limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
  };
  for (; twoPower >= 31; twoPower -= 31) multiply(1u << 31);
  multiply(1u << twoPower);
  for (; fivePower >= 13; fivePower -= 13) multiply(1220703125u);  // 5^13
  std::uint32_t rest = 1;
  for (; fivePower > 0; --fivePower) rest *= 5;
  multiply(rest);
  std::string text = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    char limb[16];
    std::snprintf(limb, sizeof limb, "%09u", static_cast<unsigned>(limbs[i]));
    text += limb;
  }
  return text;
}
