#include "text/split_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using text::GetItem;
using text::ItemCount;
using text::SplitLine;

std::vector<std::string> Items(const text::TokenList& list) {
  std::vector<std::string> items;
  for (int i = 1; i <= ItemCount(list); ++i) items.push_back(GetItem(list, i));
  return items;
}

std::string Show(const std::vector<std::string>& items) {
  std::string text = "{";
  for (const auto& item : items) text += "[" + item + "]";
  return text + "}";
}

TEST(SplitLine, Table) {
  struct Case {
    std::string text;
    std::string separator;
    bool keep_quotes;
    std::vector<std::string> expected;
  } cases[] = {
      {"cat a b", " ", false, {"cat", "a", "b"}},
      {"cat  a", " ", false, {"cat", "", "a"}},
      {"cat \"my file\"", " ", false, {"cat", "my file"}},
      {"cat \"my file\"", " ", true, {"cat", "\"my file\""}},
      // An unterminated quote runs to the end of the line.
      {"cat \"a b c", " ", false, {"cat", "a b c"}},
      // A separator at the very end is ignored; one at the start opens an empty item.
      {"ls ", " ", false, {"ls"}},
      {" ls", " ", false, {"", "ls"}},
      {"a  ", " ", false, {"a", ""}},
      // Without the separator the whole text is the one item, quotes and all.
      {"\"ls\"", " ", false, {"\"ls\""}},
      {"", " ", false, {""}},
      // The two-character separator: a lone "/" is lost once "//" occurs.
      {"a // note", "//", false, {"a ", " note"}},
      {"x = 1/2 // half", "//", false, {"x = 12 ", " half"}},
      {"x = 1/2", "//", false, {"x = 1/2"}},
      {"a///b", "//", false, {"a", "", "b"}},
      {"\"a//b\" // c", "//", true, {"\"a//b\" ", " c"}},
      {"a//", "//", false, {"a", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(Items(SplitLine(c.text, c.separator, c.keep_quotes))), Show(c.expected))
        << "text [" << c.text << "] separator [" << c.separator << "]";
  }
}

TEST(SplitLine, TheBytesAreCountThenLengthPrefixedItems) {
  const auto list = SplitLine("cat  ab", " ", false);
  EXPECT_EQ(list.bytes, std::string("\x03\x00\x03"
                                    "cat\x00\x02"
                                    "ab",
                                    10));
}

TEST(SplitLine, ItemsStopAt255Characters) {
  const std::string long_word(300, 'x');
  const auto split = SplitLine("cat " + long_word + " b", " ", false);
  ASSERT_EQ(ItemCount(split), 3);
  EXPECT_EQ(GetItem(split, 2), std::string(255, 'x'));
  EXPECT_EQ(GetItem(split, 3), "b");
  // A text without the separator is one item and keeps its first 255 bytes.
  const auto whole = SplitLine(long_word, " ", false);
  ASSERT_EQ(ItemCount(whole), 1);
  EXPECT_EQ(GetItem(whole, 1), std::string(255, 'x'));
}

TEST(SplitLine, At128ClosedItemsTheRestIsLost) {
  struct Case {
    int separators;
    int expected_count;
  } cases[] = {{127, 128}, {128, 129}, {200, 129}};
  for (const auto& c : cases) {
    std::string text;
    for (int i = 1; i <= c.separators; ++i) text += "w" + std::to_string(i) + " ";
    text += "last";
    const auto list = SplitLine(text, " ", false);
    ASSERT_EQ(ItemCount(list), c.expected_count) << c.separators << " separators";
    EXPECT_EQ(GetItem(list, 128), c.separators == 127 ? "last" : "w128") << c.separators;
    if (c.expected_count == 129) {
      EXPECT_EQ(GetItem(list, 129), "") << c.separators << " separators";
    }
  }
}

TEST(GetItem, OutOfRangeGivesTheEmptyText) {
  const auto list = SplitLine("a b", " ", false);
  struct Case {
    int n;
    std::string expected;
  } cases[] = {{0, ""}, {-1, ""}, {1, "a"}, {2, "b"}, {3, ""}};
  for (const auto& c : cases) EXPECT_EQ(GetItem(list, c.n), c.expected) << "n=" << c.n;

  // A list shorter than 2 bytes, and one whose count claims more than it holds.
  EXPECT_EQ(GetItem(text::TokenList{}, 1), "");
  EXPECT_EQ(GetItem(text::TokenList{"\x01"}, 1), "");
  const text::TokenList short_list{
      std::string("\x05\x00\x02"
                  "ab\x09"
                  "c",
                  7)};
  EXPECT_EQ(GetItem(short_list, 1), "ab");
  EXPECT_EQ(GetItem(short_list, 2), "c");
  EXPECT_EQ(GetItem(short_list, 3), "");
}

}  // namespace
