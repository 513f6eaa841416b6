/*
 * Converts between text and numbers by BASIC's rules, with no state kept between calls. ReadNumber
 * copies the characters it accepts into a string of its own and has strtod convert that copy, so
 * strtod never sees the rest of the text; Val keeps just the value.
 */
#include "tools/common/basic_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tools {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

NumberRead ReadNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  std::string number;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
  bool any_digit = false;
  while (at < text.size() && IsDigit(text[at])) {
    number += text[at++];
    any_digit = true;
  }
  if (at < text.size() && text[at] == '.') {
    number += text[at++];
    while (at < text.size() && IsDigit(text[at])) {
      number += text[at++];
      any_digit = true;
    }
  }
  // A lone sign or point ends here with used 0, although characters were passed.
  if (!any_digit) return {};
  // The exponent counts only when digits follow its letter (and sign).
  if (at < text.size() && (std::toupper(static_cast<unsigned char>(text[at])) == 'E' ||
                           std::toupper(static_cast<unsigned char>(text[at])) == 'D')) {
    // Looks ahead without moving at, so "12E+" reads as 12 with used 2, while "1D3" becomes "1e3"
    // for strtod, which knows no D exponent.
    std::size_t probe = at + 1;
    std::string exponent = "e";
    if (probe < text.size() && (text[probe] == '+' || text[probe] == '-')) {
      exponent += text[probe++];
    }
    if (probe < text.size() && IsDigit(text[probe])) {
      while (probe < text.size() && IsDigit(text[probe])) exponent += text[probe++];
      number += exponent;
      at = probe;
    }
  }
  return {std::strtod(number.c_str(), nullptr), at};
}

double Val(std::string_view text) {
  return ReadNumber(text).value;
}

std::int32_t RoundToInteger(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // The limits are checked before the cast, since casting a double outside int32 is undefined.
  if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
  if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::nearbyint(value));  // default mode: halves to even
}

std::string NumberText(std::int64_t value) {
  std::string text = value < 0 ? "-" : " ";
  // Negated as unsigned, because the lowest int64 has no positive counterpart.
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

}  // namespace tools
