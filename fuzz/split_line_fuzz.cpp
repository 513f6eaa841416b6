// Fuzz target for the line splitter: any text with any separator must split
// into a well-formed list, and any bytes read as a list must give items in
// bounds.
//
// The first byte: bit 0 keep_quotes, bit 1 a two-character separator; the
// separator follows, then the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/split_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The bytes themselves as a (damaged) list.
  const text::TokenList raw{std::string(input)};
  const int raw_count = text::ItemCount(raw);
  for (int n = -1; n <= raw_count + 1 && n <= 300; ++n) {
    if (text::GetItem(raw, n).size() > text::kMaxItemLength) std::abort();
  }

  if (size < 2) return 0;
  const bool keep_quotes = (data[0] & 1) != 0;
  const std::size_t separator_length = (data[0] & 2) != 0 ? 2 : 1;
  if (size < 1 + separator_length) return 0;
  const std::string_view separator = input.substr(1, separator_length);
  const std::string_view text = input.substr(1 + separator_length);
  const text::TokenList list = text::SplitLine(text, separator, keep_quotes);
  const int count = text::ItemCount(list);
  if (count < 0) std::abort();
  std::size_t total = 0;
  for (int n = 1; n <= count; ++n) total += text::GetItem(list, n).size();
  // The items are pieces of the text.
  if (total > text.size()) std::abort();
  return 0;
}
