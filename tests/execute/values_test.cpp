#include "execute/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using execute::CanonicalNumber;
using execute::NumberText;
using execute::SingleNumberText;
using execute::Unquote;
using execute::Val;

TEST(Val, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    std::string text;
    double value;
  };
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
  for (const Case& c : cases) EXPECT_EQ(Val(c.text), c.value) << "'" << c.text << "'";
}

TEST(Val, ANumberBeyondTheDoubleRangeIsInfiniteOrZero) {
  EXPECT_EQ(Val("1E400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Val("-1D999999999999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Val("1E-400"), 0.0);
  EXPECT_EQ(Val("0.000001E-399"), 0.0);
  EXPECT_EQ(Val(std::string(400, '9')), std::numeric_limits<double>::infinity());
}

TEST(NumberText, WritesTheConventionalFormWithoutBlanks) {
  struct Case {
    double value;
    std::string double_text;
    std::string single_text;
  };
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
    EXPECT_EQ(NumberText(c.value), c.double_text) << c.value;
    if (std::isfinite(static_cast<float>(c.value))) {
      EXPECT_EQ(SingleNumberText(c.value), c.single_text) << c.value;
    }
  }
}

TEST(NumberText, EveryTextReadsBackToTheSameValue) {
  const std::vector<double> values = {0.1 + 0.2,
                                      1.0 / 3,
                                      2.0 / 3,
                                      -1e-300,
                                      123456789.123456789,
                                      4.9e-324,
                                      1.7976931348623157e308,
                                      16777217,
                                      0.7055475,
                                      1e-5,
                                      99999999999999999.0,
                                      12345678901234567890.0};
  for (const double value : values) {
    EXPECT_EQ(Val(NumberText(value)), value) << NumberText(value);
    const float single = static_cast<float>(value);
    if (std::isfinite(single)) {
      EXPECT_EQ(static_cast<float>(Val(SingleNumberText(value))), single)
          << SingleNumberText(value);
    }
  }
}

TEST(RoundToInt, HalvesGoToTheEvenNeighbourAndOverflowIsNothing) {
  EXPECT_EQ(execute::RoundToInt16(6.5), 6);
  EXPECT_EQ(execute::RoundToInt16(5.5), 6);
  EXPECT_EQ(execute::RoundToInt16(-2.5), -2);
  EXPECT_EQ(execute::RoundToInt16(32767.4), 32767);
  EXPECT_EQ(execute::RoundToInt16(32767.5), std::nullopt);
  EXPECT_EQ(execute::RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(execute::RoundToInt16(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(execute::RoundToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(execute::RoundToInt32(2147483648.0), std::nullopt);
}

TEST(CanonicalNumber, OnlyANumberInItsOwnTextForm) {
  struct Case {
    std::string text;
    bool canonical;
  };
  const std::vector<Case> cases = {
      {"5", true},     {"-3", true},     {".5", true},   {"0", true},
      {"1D+20", true}, {"05", false},    {"0.5", false}, {"5.0", false},
      {"+5", false},   {" 5", false},    {"5 ", false},  {"", false},
      {"-0", false},   {"1E+20", false}, {"10x", false}, {"abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanonicalNumber(c.text), c.canonical) << "'" << c.text << "'";
}

TEST(Unquote, KeepsTheSecondPieceBetweenDoubleQuotes) {
  struct Case {
    std::string text;
    std::string unquoted;
  };
  const std::vector<Case> cases = {
      {"\"hello\"", "hello"},
      {"hello\"", ""},
      {"ab\"cd", "cd"},
      {"\"a\"b\"", "a"},
      {"\"\"", ""},
      {"\"", ""},
      {"plain", ""},
      {"\"open", "open"},
      {"x\"in\"side\"", "in"},
      {"\"" + std::string(300, 'z') + "\"", std::string(255, 'z')},
  };
  for (const Case& c : cases) EXPECT_EQ(Unquote(c.text), c.unquoted) << c.text;
}

}  // namespace
