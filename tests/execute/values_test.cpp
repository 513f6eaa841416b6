/*
 * Checks two helpers from the execute code against fixed tables: one cuts quoted text out of a
 * string, the other writes a 32-bit integer as digits into a caller's buffer.
 */
#include "execute/values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "execute/commands.h"
#include "services/basic_number.h"

namespace {

using execute::Unquote;

// Quotes split the text into pieces and the second piece is the result, so ab"cd gives cd, and a
// missing closing quote does no harm. Without a quote the result is empty. The last row shows the
// cut at 255 characters.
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

// The digits a whole-number store writes into a variable slot are
// IntegerText's, at every change of digit count and at both ends.
TEST(WriteDigits, GivesIntegerTextAtEveryDigitCount) {
  std::vector<std::int64_t> values = {std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
  // The counter must be 64-bit: the step that ends the loop makes it 10,000,000,000.
  for (std::int64_t power = 1; power <= 1'000'000'000; power *= 10) {
    for (const std::int64_t v : {power - 1, power, power + 1, 2 * power - 1, 2 * power}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (const std::int64_t value : values) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      continue;
    }
    char out[16];
    const std::size_t count = execute::WriteDigits(out, static_cast<std::int32_t>(value));
    EXPECT_EQ(std::string(out, count), services::IntegerText(value)) << value;
  }
}

}  // namespace
