/*
 * Checks an index from names to values, first with chosen names and then against a std::map.
 * Emplace tells whether the name was new and leaves an existing value alone; Find gives a pointer
 * to the value, or null for an unknown name.
 */
#include "core/name_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

TEST(NameIndex, FindsWhatWasAddedAndKeepsTheFirstValue) {
  core::NameIndex<int> index;
  EXPECT_EQ(index.Find("a"), nullptr) << "an empty index";
  struct Case {
    const char* name;
    int value;
    bool added;
  };
  // The empty name is a name like others, and case and trailing blanks count. The repeated "a" and
  // "" carry new values, 4 and 6, which must not replace 1 and 2.
  const Case cases[] = {
      {"a", 1, true},  {"", 2, true},  {"ab", 3, true}, {"a", 4, false},
      {"ba", 5, true}, {"", 6, false}, {"A", 7, true},  {"a ", 8, true},
  };
  for (const Case& c : cases) EXPECT_EQ(index.Emplace(c.name, c.value), c.added) << c.name;
  const std::map<std::string, int> expected = {{"a", 1},  {"", 2},  {"ab", 3},
                                               {"ba", 5}, {"A", 7}, {"a ", 8}};
  for (const auto& [name, value] : expected) {
    const int* found = index.Find(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(*found, value) << name;
  }
  for (const char* missing : {"b", "abc", " a", "aa"}) EXPECT_EQ(index.Find(missing), nullptr);
  EXPECT_EQ(index.size(), expected.size());
  index.Clear();
  EXPECT_EQ(index.Find("a"), nullptr);
  EXPECT_TRUE(index.Emplace("a", 9));
  EXPECT_EQ(*index.Find("a"), 9);
}

// Past the first table size the index grows and every name still finds its
// own value, as a map of the same names does.
TEST(NameIndex, GrowsAndAgreesWithAMap) {
  core::NameIndex<int> index;
  std::map<std::string, int> expected;
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // 20000 draws from 9000 names repeat many of them, each time with another i, so an overwritten
    // value would show. "v9000" can never be drawn.
    const std::string name = "v" + std::to_string(random() % 9000);
    EXPECT_EQ(index.Emplace(name, i), expected.emplace(name, i).second) << name;
  }
  EXPECT_EQ(index.size(), expected.size());
  for (const auto& [name, value] : expected) {
    const int* found = index.Find(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(*found, value) << name;
  }
  EXPECT_EQ(index.Find("v9000"), nullptr);
}

}  // namespace
