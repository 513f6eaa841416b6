#include "text/split_line.h"

#include <algorithm>
#include <vector>

#include "services/bytes.h"

namespace text {

namespace {

constexpr char kQuote = '"';

TokenList Encode(const std::vector<std::string>& items) {
  TokenList list;
  const auto count = static_cast<std::uint16_t>(items.size());
  services::le::AppendU16(list.bytes, count);
  for (const std::string& item : items) {
    list.bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(item.size())));
    list.bytes += item;
  }
  return list;
}

}  // namespace

namespace {

// The walk of SplitLine: on_close(item) for every item closed by a separator
// (false stops the walk), then the item left open at the end. Answers false
// when on_close stopped it.
template <typename OnClose>
bool WalkItems(std::string_view text, std::string_view separator, bool keep_quotes,
               std::string& item, OnClose on_close) {
  if (separator.empty() || text.find(separator) == std::string_view::npos) {
    // A length byte holds at most 255: a longer line keeps its first 255 bytes.
    item.assign(text.substr(0, std::min(text.size(), kMaxItemLength)));
    return true;
  }
  const char first = separator.front();
  const char last = separator.back();
  // Where the separator's last character must stand, seen from its first.
  const std::size_t reach = separator.size() - 1;

  int closed = 0;
  bool in_quotes = false;
  const auto append = [&item](char c) {
    if (item.size() < kMaxItemLength) item.push_back(c);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == first && !in_quotes) {
      const bool is_last_character = i + 1 == text.size();
      if (!is_last_character && i + reach < text.size() && text[i + reach] == last) {
        if (!on_close(item)) return false;
        item.clear();
        ++closed;
      }
    } else if (c == kQuote) {
      in_quotes = !in_quotes;
      if (keep_quotes) append(c);
    } else {
      append(c);
    }
    if (closed == kMaxClosedItems) break;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitItems(std::string_view text, std::string_view separator,
                                    bool keep_quotes) {
  std::vector<std::string> items;
  // At most one item per separator's first character and one more: the
  // vector is made once instead of growing item by item.
  if (!separator.empty()) {
    const auto firsts =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), separator.front()));
    items.reserve(std::min<std::size_t>(firsts, kMaxClosedItems) + 1);
  }
  std::string item;
  WalkItems(text, separator, keep_quotes, item, [&items](std::string& closed) {
    items.push_back(std::move(closed));
    return true;
  });
  items.push_back(std::move(item));
  return items;
}

std::string FirstItem(std::string_view text, std::string_view separator, bool keep_quotes) {
  std::string item;
  std::string first;
  if (!WalkItems(text, separator, keep_quotes, item, [&first](std::string& closed) {
        first = std::move(closed);
        return false;
      })) {
    return first;
  }
  return item;
}

TokenList SplitLine(std::string_view text, std::string_view separator, bool keep_quotes) {
  return Encode(SplitItems(text, separator, keep_quotes));
}

int ItemCount(const TokenList& list) {
  if (list.bytes.size() < 2) return 0;
  return static_cast<std::int16_t>(services::le::U16(list.bytes.data()));
}

std::string GetItem(const TokenList& list, int n) {
  if (n < 1 || n > ItemCount(list)) return {};
  std::size_t at = 2;
  for (int i = 1;; ++i) {
    if (at >= list.bytes.size()) return {};
    const std::size_t length = static_cast<std::uint8_t>(list.bytes[at]);
    ++at;
    if (i == n) return list.bytes.substr(at, std::min(length, list.bytes.size() - at));
    at += length;
  }
}

}  // namespace text
