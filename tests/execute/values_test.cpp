#include "execute/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using execute::Unquote;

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
