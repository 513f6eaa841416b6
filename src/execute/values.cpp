/*
 * Pulls quoted text out of a value by narrowing one view, copying only the piece it returns.
 */
#include "execute/values.h"

namespace execute {

namespace {

constexpr char kQuote = '"';

}  // namespace

std::string Unquote(std::string_view text) {
  if (!text.empty() && text.back() == kQuote) text.remove_suffix(1);
  const std::size_t first = text.find(kQuote);
  if (first == std::string_view::npos) return {};
  std::string_view second = text.substr(first + 1);
  // For "abc" the closing quote is already gone, so find gives npos and substr keeps all of abc.
  second = second.substr(0, second.find(kQuote));
  return std::string(second.substr(0, kMaxUnquotedLength));
}

}  // namespace execute
