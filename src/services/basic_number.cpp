#include "services/basic_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace services {

namespace {

constexpr char kTab = 9;
constexpr char kLf = 10;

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

// The scientific digits of a positive finite value with the given precision
// (none: the shortest that read back as the type): its mantissa digits
// without the point and its decimal exponent.
template <class Float>
void ScientificDigits(Float value, std::optional<int> precision, std::string& mantissa,
                      int& exponent) {
  char buffer[64];
  const auto result = precision ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                std::chars_format::scientific, *precision)
                                : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_at = text.find('e');
  mantissa.clear();
  for (char c : text.substr(0, e_at)) {
    if (c != '.') mantissa.push_back(c);
  }
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  exponent = std::atoi(std::string(text.substr(e_at + 1)).c_str());
}

// True when the digits, read as Val reads them (to a double), give value.
template <class Float>
bool DigitsReadBack(Float value, const std::string& mantissa, int exponent) {
  const std::string text =
      mantissa.substr(0, 1) + "." + mantissa.substr(1) + "e" + std::to_string(exponent);
  double read = 0;
  std::from_chars(text.data(), text.data() + text.size(), read);
  return static_cast<Float>(read) == value;
}

// The fewest digits that read back: the shortest digits of the type read
// back when parsed straight to it, but Val parses to a double and a single
// is rounded from that, so for a few singles more digits are needed.
template <class Float>
void ShortestDigits(Float value, std::string& mantissa, int& exponent) {
  ScientificDigits(value, std::nullopt, mantissa, exponent);
  if (DigitsReadBack(value, mantissa, exponent)) return;
  for (int precision = static_cast<int>(mantissa.size()); precision < 17; ++precision) {
    ScientificDigits(value, precision, mantissa, exponent);
    if (DigitsReadBack(value, mantissa, exponent)) return;
  }
}

// Places a number's digits as BASIC prints them: plain when the digits and
// the zeros the exponent adds fit in `places`, else d.dddE+xx. Built by
// appending (GCC 12 at -O3 warns falsely on chains of string operator+).
std::string PlaceDigits(bool negative, const std::string& mantissa, int exponent, int places,
                        char exponent_letter) {
  const int digits = static_cast<int>(mantissa.size());
  std::string out = negative ? "-" : "";
  const bool plain = exponent >= 0 ? exponent + 1 <= places : (-exponent - 1) + digits <= places;
  if (plain && exponent >= 0) {
    const int whole = exponent + 1;
    if (digits <= whole) {
      out.append(mantissa).append(static_cast<std::size_t>(whole - digits), '0');
    } else {
      out.append(mantissa, 0, static_cast<std::size_t>(whole))
          .append(1, '.')
          .append(mantissa, static_cast<std::size_t>(whole));
    }
    return out;
  }
  if (plain) {
    out.append(1, '.').append(static_cast<std::size_t>(-exponent - 1), '0').append(mantissa);
    return out;
  }
  out.append(mantissa, 0, 1);
  if (digits > 1) out.append(1, '.').append(mantissa, 1);
  char exponent_text[16];
  std::snprintf(exponent_text, sizeof exponent_text, "%c%c%02d", exponent_letter,
                exponent < 0 ? '-' : '+', std::abs(exponent));
  out.append(exponent_text);
  return out;
}

template <class Float>
std::string FloatText(Float value, FloatStyle style) {
  if (value == 0 || !std::isfinite(value)) return "0";
  std::string mantissa;
  int exponent = 0;
  ShortestDigits(std::fabs(value), mantissa, exponent);
  // A value needing more digits than the type shows still reads back exactly,
  // so the window grows to hold them.
  const int places = std::max(style.places, static_cast<int>(mantissa.size()));
  return PlaceDigits(value < 0, mantissa, exponent, places, style.exponent_letter);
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

NumberRead ReadNumber(std::string_view text) {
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
  if (int_digits.empty() && fraction_digits.empty()) return {};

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
      at = next;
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
  return {negative ? -value : value, at};
}

double Val(std::string_view text) {
  return ReadNumber(text).value;
}

double SourceVal(std::string_view text) {
  std::string t;
  for (char c : text) {
    if (c != ' ' && c != kTab && c != kLf) t.push_back(c);
  }
  std::size_t i = 0;
  if (i < t.size() && t[i] == '&') {
    ++i;
    int base = 8;
    if (i < t.size() && (t[i] == 'H' || t[i] == 'h')) {
      base = 16;
      ++i;
    } else if (i < t.size() && (t[i] == 'O' || t[i] == 'o')) {
      ++i;
    }
    std::uint64_t value = 0;
    for (; i < t.size(); ++i) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0 || digit >= base) break;
      value = value * base + digit;
      if (value > 0xFFFFFFFFu) return 0;  // overflows the long it reads into
    }
    // Up to four hexadecimal digits read as a signed 16-bit integer, more as
    // a signed 32-bit one.
    if (value <= 0xFFFF) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  return ReadNumber(std::string_view(t).substr(i)).value;
}

std::string BasicNumberDigits(double value, bool single_precision) {
  const int significant = single_precision ? 7 : 16;
  if (single_precision) value = static_cast<float>(value);
  if (value == 0 || !std::isfinite(value)) return "0";
  const bool negative = value < 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, std::fabs(value));
  // buffer: d.ddddddde[+-]xx
  std::string mantissa;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mantissa.push_back(*p);
  }
  const int exponent = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  return PlaceDigits(negative, mantissa, exponent, significant, single_precision ? 'E' : 'D');
}

std::string BasicNumberText(double value, bool single_precision) {
  std::string digits = BasicNumberDigits(value, single_precision);
  if (!digits.empty() && digits.front() == '-') return digits + " ";
  return " " + digits + " ";
}

std::string IntegerPrintText(std::int64_t value) {
  std::string text = value < 0 ? "-" : " ";
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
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

bool CanonicalNumber(std::string_view text) {
  const double value = Val(text);
  return std::isfinite(value) && NumberText(value) == text;
}

}  // namespace services
