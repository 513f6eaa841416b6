#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The split form of a line: a signed 16-bit item count (little-endian), then
// per item one length byte and that many bytes. The bytes are what other
// parts of the system store and show (the compiler's report prints them raw).
struct TokenList {
  std::string bytes;
};

inline constexpr std::size_t kMaxItemLength = 255;
// The walk stops once this many items are closed.
inline constexpr int kMaxClosedItems = 128;

// Splits text at a separator of one or two characters. Double quotes group
// (and are kept only when keep_quotes is set); a separator at the very end is
// ignored, double separators give empty items.
[[nodiscard]] TokenList SplitLine(std::string_view text, std::string_view separator,
                                  bool keep_quotes);

// The items SplitLine encodes, as they are; for a caller that reads every
// item (and splits a line once rather than looking items up one by one).
[[nodiscard]] std::vector<std::string> SplitItems(std::string_view text, std::string_view separator,
                                                  bool keep_quotes);

// SplitLine's first item alone (the walk stops where it ends).
[[nodiscard]] std::string FirstItem(std::string_view text, std::string_view separator,
                                    bool keep_quotes);

// Item n, counting from 1; the empty text for n out of range or a list
// shorter than its count.
[[nodiscard]] std::string GetItem(const TokenList& list, int n);

// The number of items; 0 for a list shorter than 2 bytes.
[[nodiscard]] int ItemCount(const TokenList& list);

}  // namespace text
