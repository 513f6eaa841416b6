/*
 * Checks the conversions between numbers and BASIC-style text in both directions, mostly with
 * tables of inputs and expected results. The readers take a number from the start of a text, and
 * the writers choose between plain digits and an exponent form, with separate rules for single and
 * double precision. The two sides are tied together by round trips: what a writer produces must
 * read back as the same value. Rounding to integers and the test for a number's own text form are
 * covered too. The tests share no state, so they can run in any order.
 */
#include "services/basic_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using services::CanonicalNumber;
using services::NumberText;
using services::SingleNumberText;
using services::Val;

TEST(Val, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    std::string text;
    double value;
  };
  // Leading blanks are skipped but a tab is not, and reading stops at the first character that
  // cannot continue the number. E and D both start an exponent; one without digits is dropped, so
  // "1E+" gives 1. A text with no digits gives 0.
  const std::vector<Case> cases = {
      {"5", 5},       {"  -3", -3},
      {"+5", 5},      {".5", 0.5},
      {"5.", 5},      {"1.23Hello", 1.23},
      {"9D4", 90000}, {"2E-3", 0.002},
      {"2e3", 2000},  {"1E", 1},
      {"1E+", 1},     {"abc", 0},
      {"", 0},        {"-", 0},
      {".", 0},       {"-.25", -0.25},
      {"\t5", 0},     {"1 2", 1},
      {"0005", 5},    {"1.79769313486231D+307", 1.79769313486231e307},
  };
  // The comparison is exact, so the reader must round to the same double as the compiler does for
  // the literal.
  for (const Case& c : cases) EXPECT_EQ(services::Val(c.text), c.value) << "'" << c.text << "'";
}

TEST(Val, ANumberBeyondTheDoubleRangeIsInfiniteOrZero) {
  EXPECT_EQ(services::Val("1E400"), std::numeric_limits<double>::infinity());
  // This exponent does not fit in 32 bits; it must still count as huge and not wrap round to a
  // small one.
  EXPECT_EQ(services::Val("-1D999999999999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(services::Val("1E-400"), 0.0);
  // The digits shift the exponent further: 0.000001E-399 is 1E-405, far below the smallest double.
  // In the next check the digits alone overflow, with no exponent written.
  EXPECT_EQ(services::Val("0.000001E-399"), 0.0);
  EXPECT_EQ(services::Val(std::string(400, '9')), std::numeric_limits<double>::infinity());
}

TEST(NumberText, WritesTheConventionalFormWithoutBlanks) {
  struct Case {
    double value;
    std::string double_text;
    std::string single_text;
  };
  // A double stays in plain digits up to 16 of them: 1e15 is written out, while 1e16 would need 17
  // and becomes 1D+16. The exponent letter is D for doubles and E for singles, and negative zero
  // loses its sign.
  const std::vector<Case> cases = {
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {8, "8", "8"},
      {-5, "-5", "-5"},
      {0.5, ".5", ".5"},
      {-0.25, "-.25", "-.25"},
      {3.5, "3.5", "3.5"},
      {32767, "32767", "32767"},
      {2147483647, "2147483647", "2.1474836E+09"},  // the single nearest it is 2^31
      {1e15, "1000000000000000", "1E+15"},
      {1e16, "1D+16", "1E+16"},
      {1e20, "1D+20", "1E+20"},
      {0.001, ".001", ".001"},
      {1.1e-6, ".0000011", ".0000011"},
      {1.1e-7, ".00000011", "1.1E-07"},
      {1.1e-17, "1.1D-17", "1.1E-17"},
      {3.402823e38, "3.402823D+38", "3.402823E+38"},
      {1.79769313486231e307, "1.79769313486231D+307", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(services::NumberText(c.value), c.double_text) << c.value;
    // The last row lies beyond the range of a single, so its single_text is a filler that is not
    // compared.
    if (std::isfinite(static_cast<float>(c.value))) {
      EXPECT_EQ(services::SingleNumberText(c.value), c.single_text) << c.value;
    }
  }
}

TEST(NumberText, ASingleWhoseShortestDigitsReadAsItsNeighbourGetsOneMore) {
  const float single = 0x1.5c87fap-84f;
  // Confirms the premise first: the seven-digit text, read as a double and then narrowed, lands on
  // a different single. Without that, the eighth digit expected below would have no reason.
  ASSERT_NE(static_cast<float>(services::Val("7.038531E-26")), single);
  EXPECT_EQ(services::SingleNumberText(single), "7.0385307E-26");
  EXPECT_EQ(static_cast<float>(services::Val(services::SingleNumberText(single))), single);
}

TEST(NumberText, EveryTextReadsBackToTheSameValue) {
  // Includes both ends of the double range, and 16777217, which is 2^24 + 1 and has no exact
  // single.
  const std::vector<double> values = {0.1 + 0.2, 1.0 / 3, 2.0 / 3, -1e-300, 123456789.123456789,
                                      4.9e-324, 1.7976931348623157e308, 16777217, 0.7055475, 1e-5,
                                      99999999999999999.0, 12345678901234567890.0,
                                      // The one positive single whose shortest
                                      // digits ("7.038531E-26") read to a double
                                      // that rounds to its neighbour.
                                      0x1.5c87fap-84};
  for (const double value : values) {
    EXPECT_EQ(services::Val(services::NumberText(value)), value) << services::NumberText(value);
    // The text of a single is held against the narrowed value, not the double. For -1e-300 that is
    // a zero, and zeros of either sign compare equal.
    const float single = static_cast<float>(value);
    if (std::isfinite(single)) {
      EXPECT_EQ(static_cast<float>(services::Val(services::SingleNumberText(value))), single)
          << services::SingleNumberText(value);
    }
  }
}

TEST(RoundToInt, HalvesGoToTheEvenNeighbourAndOverflowIsNothing) {
  EXPECT_EQ(services::RoundToInt16(6.5), 6);
  EXPECT_EQ(services::RoundToInt16(5.5), 6);
  EXPECT_EQ(services::RoundToInt16(-2.5), -2);
  EXPECT_EQ(services::RoundToInt16(32767.4), 32767);
  // The range is checked after rounding: 32767.5 goes to the even 32768, which does not fit, while
  // -32768.5 goes to the even -32768, which does.
  EXPECT_EQ(services::RoundToInt16(32767.5), std::nullopt);
  EXPECT_EQ(services::RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(services::RoundToInt16(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(services::RoundToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(services::RoundToInt32(2147483648.0), std::nullopt);
}

TEST(CanonicalNumber, OnlyANumberInItsOwnTextForm) {
  struct Case {
    std::string text;
    bool canonical;
  };
  // A text qualifies when writing its number gives the same text back. "0.5" fails because it is
  // written ".5", "1E+20" because a double takes D, and "-0" because zero has no sign.
  const std::vector<Case> cases = {
      {"5", true},     {"-3", true},     {".5", true},   {"0", true},
      {"1D+20", true}, {"05", false},    {"0.5", false}, {"5.0", false},
      {"+5", false},   {" 5", false},    {"5 ", false},  {"", false},
      {"-0", false},   {"1E+20", false}, {"10x", false}, {"abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(services::CanonicalNumber(c.text), c.canonical) << "'" << c.text << "'";
}

// ReadNumber says how much of the text the number took: a tool checks that
// nothing follows it.
TEST(ReadNumber, UsedCountsTheCharactersOfTheNumber) {
  struct Case {
    const char* text;
    double value;
    std::size_t used;
  };
  // Leading blanks count as used, so "  40" uses 4, but an unfinished exponent does not: "5e+"
  // uses 1. With no digits used is 0 even after a sign, which tells "abc" from a real zero.
  const std::vector<Case> cases{
      {"40", 40, 2},   {"  40", 40, 4},        {"12.5", 12.5, 4}, {".5", 0.5, 2},
      {"+4", 4, 2},    {"abc", 0, 0},          {"", 0, 0},        {".", 0, 0},
      {"1e2", 100, 3}, {"9D4", 90000, 3},      {"1E", 1, 1},      {"2e-1", 0.2, 4},
      {"7,5", 7, 1},   {"1.23Hello", 1.23, 4}, {"-", 0, 0},       {"5e+", 5, 1},
  };
  for (const Case& row : cases) {
    const services::NumberRead read = services::ReadNumber(row.text);
    EXPECT_DOUBLE_EQ(read.value, row.value) << "[" << row.text << "]";
    EXPECT_EQ(read.used, row.used) << "[" << row.text << "]";
  }
}

// The compiler's reading of numbers in source text.
TEST(SourceVal, SkipsBlanksAnywhereAndReadsHexadecimalAndOctal) {
  struct Case {
    const char* text;
    double value;
  };
  // Hexadecimal values wrap as signed integers of the smallest width that holds them: &H8000 is
  // -32768 in 16 bits, &H10000 needs 32 and stays 65536, and &H100000000 fits neither and gives 0.
  // A bare & means octal, so "&19" stops at the 9 and gives 1.
  const std::vector<Case> cases{
      {"1 2", 12},        {"\t-3\n5", -35},   {"&H10", 16},       {"& h 1f", 31},
      {"&HFFFF", -1},     {"&H8000", -32768}, {"&H10000", 65536}, {"&HFFFFFFFF", -1},
      {"&H100000000", 0}, {"&O17", 15},       {"&17", 15},        {"&19", 1},
      {"&HG", 0},         {"2.5E1", 25},      {"x", 0},
  };
  for (const Case& row : cases) {
    EXPECT_DOUBLE_EQ(services::SourceVal(row.text), row.value) << "[" << row.text << "]";
  }
}

// PRINT: the sign place, single precision's 7 significant digits (exponent
// form beyond them), double precision's 16, one trailing blank.
TEST(BasicNumberText, PrintFormsOfNumbers) {
  struct Case {
    double value;
    const char* expected;
  };
  // 9999999 has seven digits and stays plain; 1e7 has eight and takes an exponent. 12345678 is
  // rounded to seven digits, 1.234568E+07. Small values follow the same limit: 1.1e-6 fits in
  // seven decimal places, 1.1e-7 needs eight.
  const std::vector<Case> cases{
      {53, " 53 "},
      {-5, "-5 "},
      {0, " 0 "},
      {0.5, " .5 "},
      {-0.25, "-.25 "},
      {1e20, " 1E+20 "},
      {1.1e-7, " 1.1E-07 "},
      {1.1e-6, " .0000011 "},
      {1e8, " 1E+08 "},
      {9999999, " 9999999 "},
      {1234.5, " 1234.5 "},
      {7808, " 7808 "},
      {1e7, " 1E+07 "},
      {12345678, " 1.234568E+07 "},
      {16777216, " 1.677722E+07 "},
      {2.5e-20, " 2.5E-20 "},
      {3e38, " 3E+38 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(services::BasicNumberText(c.value), c.expected) << c.value;
  }
  // Passing false selects double precision, with D and more plain digits; this form has neither
  // the sign place nor the trailing blank.
  EXPECT_EQ(services::BasicNumberDigits(1.1e-16, false), "1.1D-16");
  EXPECT_EQ(services::BasicNumberDigits(123456789012.0, false), "123456789012");
  EXPECT_EQ(services::IntegerPrintText(0), " 0 ");
  EXPECT_EQ(services::IntegerPrintText(65536), " 65536 ");
  EXPECT_EQ(services::IntegerPrintText(-7), "-7 ");
  // Integers are written in full however long: these 13 digits take no exponent.
  EXPECT_EQ(services::IntegerPrintText(1234567890123), " 1234567890123 ");
}

}  // namespace
