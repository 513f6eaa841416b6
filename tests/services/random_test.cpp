#include "services/random.h"

#include <gtest/gtest.h>

namespace services {
namespace {

TEST(Random, FirstValuesFromTheStartingSeed) {
  // What the BASIC generator prints for its first ten RND calls, to seven
  // significant digits.
  const double expected[] = {.7055475, .533424,   .5795186, .2895625, .301948,
                             .7747401, .01401764, .7607236, .81449,   .7090379};
  Random random;
  EXPECT_EQ(random.state(), 327680u);
  for (int k = 0; k < 10; ++k) {
    const double value = random.Next();
    EXPECT_NEAR(value, expected[k], expected[k] * 1e-6) << "value " << k + 1;
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 1.0);
  }
}

TEST(Random, StateIsTwentyFourBits) {
  Random random;
  random.set_state(0xFF123456);
  EXPECT_EQ(random.state(), 0x123456u);
  // The largest state still steps within 24 bits and gives a value below 1.
  random.set_state(0xFFFFFF);
  const double value = random.Next();
  EXPECT_LT(random.state(), 1u << 24);
  EXPECT_DOUBLE_EQ(value, random.state() / 16777216.0);
}

TEST(Random, SameStateSameSequence) {
  Random a;
  Random b;
  a.set_state(4242);
  b.set_state(4242);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(a.Next(), b.Next()) << "value " << k;
}

}  // namespace
}  // namespace services
