/*
 * Steps a 24-bit state and scales it to a fraction; seeding keeps the low eight bits, so the same
 * seed can give different sequences.
 */
#include "services/random.h"

#include <bit>

namespace services {

double Random::Next() {
  x_ = (x_ * 16598013u + 12820163u) & 0xFFFFFF;
  return static_cast<double>(x_) / 16777216.0;
}

void Random::Seed(double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  const std::uint32_t high = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
  const std::uint32_t next = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
  x_ = (x_ & 0xFF) | (((high ^ next) & 0xFFFF) << 8);
}

}  // namespace services
