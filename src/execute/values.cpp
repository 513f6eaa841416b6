#include "execute/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace execute {

namespace {

constexpr char kQuote = '"';

// How a floating type is written: the significant places BASIC shows for it
// before it turns to exponent notation, and its exponent letter.
struct FloatStyle {
  int places;
  char exponent_letter;
};
constexpr FloatStyle kSingleStyle = {7, 'E'};
constexpr FloatStyle kDoubleStyle = {16, 'D'};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The shortest scientific digits of a positive finite value: its mantissa
// digits without the point and its decimal exponent.
template <class Float>
void ShortestDigits(Float value, std::string& mantissa, int& exponent) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_at = text.find('e');
  mantissa.clear();
  for (char c : text.substr(0, e_at)) {
    if (c != '.') mantissa.push_back(c);
  }
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  exponent = std::atoi(std::string(text.substr(e_at + 1)).c_str());
}

template <class Float>
std::string FloatText(Float value, FloatStyle style) {
  if (value == 0 || !std::isfinite(value)) return "0";
  std::string mantissa;
  int exponent = 0;
  ShortestDigits(std::fabs(value), mantissa, exponent);
  const int digits = static_cast<int>(mantissa.size());
  // A value needing more digits than the type shows still reads back exactly,
  // so the window grows to hold them.
  const int places = std::max(style.places, digits);
  std::string out = value < 0 ? "-" : "";
  const bool plain = exponent >= 0 ? exponent + 1 <= places : (-exponent - 1) + digits <= places;
  if (plain) {
    if (exponent >= 0) {
      const int whole = exponent + 1;
      if (digits <= whole) {
        out += mantissa + std::string(static_cast<std::size_t>(whole - digits), '0');
      } else {
        out += mantissa.substr(0, static_cast<std::size_t>(whole)) + "." +
               mantissa.substr(static_cast<std::size_t>(whole));
      }
    } else {
      out += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }
    return out;
  }
  out += mantissa.substr(0, 1);
  if (digits > 1) out += "." + mantissa.substr(1);
  char exponent_text[16];
  std::snprintf(exponent_text, sizeof exponent_text, "%c%c%02d", style.exponent_letter,
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exponent_text;
}

// A saturating read of exponent digits (an absurd exponent must not wrap).
int ExponentValue(std::string_view digits) {
  long long value = 0;
  for (char c : digits) {
    value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000);
  }
  return static_cast<int>(value);
}

}  // namespace

double Val(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  std::string number;
  const std::size_t int_start = at;
  while (at < text.size() && IsDigit(text[at])) number.push_back(text[at++]);
  const std::string_view int_digits = text.substr(int_start, at - int_start);
  std::string_view fraction_digits;
  if (at < text.size() && text[at] == '.') {
    number.push_back(text[at++]);
    const std::size_t fraction_start = at;
    while (at < text.size() && IsDigit(text[at])) number.push_back(text[at++]);
    fraction_digits = text.substr(fraction_start, at - fraction_start);
  }
  if (int_digits.empty() && fraction_digits.empty()) return 0;

  int exponent = 0;
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    std::size_t next = at + 1;
    bool exponent_negative = false;
    if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
      exponent_negative = text[next++] == '-';
    }
    const std::size_t exponent_start = next;
    while (next < text.size() && IsDigit(text[next])) ++next;
    if (next > exponent_start) {
      const std::string_view exponent_digits = text.substr(exponent_start, next - exponent_start);
      number += exponent_negative ? "e-" : "e";
      number += exponent_digits;
      exponent = ExponentValue(exponent_digits) * (exponent_negative ? -1 : 1);
    }
  }

  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: which one follows from where the
    // first significant digit stands.
    const std::size_t first = int_digits.find_first_not_of('0');
    long long magnitude = 0;
    if (first != std::string_view::npos) {
      magnitude = static_cast<long long>(int_digits.size() - first);
    } else {
      const std::size_t leading = fraction_digits.find_first_not_of('0');
      magnitude = leading == std::string_view::npos ? -1 : -static_cast<long long>(leading);
    }
    value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::string NumberText(double value) {
  return FloatText(value, kDoubleStyle);
}

std::string SingleNumberText(double value) {
  return FloatText(static_cast<float>(value), kSingleStyle);
}

std::string IntegerText(std::int64_t value) {
  return std::to_string(value);
}

std::optional<std::int16_t> RoundToInt16(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
        rounded <= std::numeric_limits<std::int16_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}

std::optional<std::int32_t> RoundToInt32(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

bool CanonicalNumber(std::string_view text) {
  const double value = Val(text);
  return std::isfinite(value) && NumberText(value) == text;
}

std::string Unquote(std::string_view text) {
  if (!text.empty() && text.back() == kQuote) text.remove_suffix(1);
  const std::size_t first = text.find(kQuote);
  if (first == std::string_view::npos) return {};
  std::string_view second = text.substr(first + 1);
  second = second.substr(0, second.find(kQuote));
  return std::string(second.substr(0, kMaxUnquotedLength));
}

}  // namespace execute
