/*
 * Checks small helpers: bit texts with bit 0 at the left, number texts, trimming and elapsed time.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/util.h"

namespace {

TEST(BitTexts, BinToIntReadsBitZeroFirst) {
  struct Case {
    const char* bits;
    int expected;
  } cases[] = {
      {"11010000", 11}, {"11000000", 3}, {"00110000", 12}, {"10000000", 1},
      {"1x1", 5},       {"", 0},         {"0000000000000001", 32768},
      // longer than 16 characters: only the first 16 count
      {"00000000000000001", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::BinToInt(std::string_view(c.bits)), c.expected) << c.bits;
  }
}

TEST(BitTexts, BinToIntCutsTheCallersText) {
  // A std::string passed by name is itself cut to 16 characters, which is why the test above wraps
  // its texts in a string_view.
  std::string bits = "10000000000000001111";
  EXPECT_EQ(core::BinToInt(bits), 1);
  EXPECT_EQ(bits, "1000000000000000");
}

TEST(BitTexts, IntToBinWritesBitZeroFirst) {
  struct Case {
    int value, count;
    const char* expected;
  } cases[] = {
      {53, 8, "10101100"}, {5, 8, "10100000"}, {11, 8, "11010000"},
      {255, 8, "11111111"}, {0, 4, "0000"}, {3, 1, "1"},
  };
  // The count limits the bits from the low end: 3 with one bit gives "1", and the higher bit is
  // dropped.
  for (const auto& c : cases) {
    EXPECT_EQ(core::IntToBin(c.value, c.count), c.expected) << c.value << "/" << c.count;
  }
}

TEST(SmallOperations, IntTextTrimAndElapsed) {
  EXPECT_EQ(core::IntText(-32768), "-32768");
  EXPECT_EQ(core::IntText(7808), "7808");
  // 32768 is one past the signed 16-bit range.
  EXPECT_THROW((void)core::IntText(32768), core::CrashError);
  EXPECT_EQ(core::Trim("  0.0.5   "), "0.0.5");
  EXPECT_EQ(core::Trim("   "), "");
  EXPECT_DOUBLE_EQ(core::ElapsedSeconds(10.5, 12.0), 1.5);
  // A clock that went back has passed midnight: 86400 - 86399 + 1 = 2 seconds.
  EXPECT_DOUBLE_EQ(core::ElapsedSeconds(86399.0, 1.0), 2.0);
}

}  // namespace
