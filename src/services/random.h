#pragma once

#include <cstdint>

namespace services {

// The classic 24-bit BASIC random generator: x = (x * 16598013 + 12820163)
// mod 2^24, the value x / 2^24. The random sequences programs see depend on
// it; reproducible when seeded.
class Random {
 public:
  static constexpr std::uint32_t kFirstSeed = 327680;

  // The next value in [0, 1).
  double Next();

  // Folds a seed (such as the seconds since midnight) into bits 8-23 of the
  // state, the way RANDOMIZE does: the two high 16-bit words of the double's
  // bit pattern are exclusive-ored together.
  void Seed(double seed);

  std::uint32_t state() const { return x_; }
  void set_state(std::uint32_t x) { x_ = x & 0xFFFFFF; }

 private:
  std::uint32_t x_ = kFirstSeed;
};

}  // namespace services
