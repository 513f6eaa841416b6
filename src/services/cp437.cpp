/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Bytes become text through
 * the glyph table and the UTF-8 encoder; code points become bytes through a binary search of a
 * reversed table built at compile time. Malformed input turns into U+FFFD instead of failing.
 */
#include "services/cp437.h"

#include <algorithm>
#include <utility>

namespace services {

namespace {

// The upper half sorted by code point, for the reverse look-up of typed keys.
constexpr auto kUpperHalfByCodePoint = [] {
  std::array<std::pair<char32_t, std::uint8_t>, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = {kCp437Glyphs[0x80 + i], static_cast<std::uint8_t>(0x80 + i)};
  }
  // Pairs compare by code point first, which is the order the binary search in Cp437FromCodePoint
  // relies on.
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

void AppendUtf8(char32_t cp, std::string& out) {
  // Surrogates and values past U+10FFFF have no valid UTF-8 form. As an example of the branches
  // below, U+2588 takes three bytes: E2 96 88.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::vector<char32_t> Utf8CodePoints(std::string_view utf8) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::vector<char32_t> points;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto [length, bits] = ReadUtf8Lead(static_cast<unsigned char>(utf8[i]));
    char32_t cp = bits;
    std::size_t used = 1;
    if (length > 0) {
      while (used < length && i + used < utf8.size() &&
             (static_cast<unsigned char>(utf8[i + used]) & 0xC0) == 0x80) {
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + used]) & 0x3F);
        ++used;
      }
    }
    // A sequence cut short gives one replacement for the bytes taken so far, and the byte that
    // broke it is read afresh: E2 82 41 gives U+FFFD, then "A".
    points.push_back(length > 0 && used == length ? cp : kReplacement);
    i += used;
  }
  return points;
}

std::string Cp437ToUtf8(std::uint8_t byte) {
  std::string out;
  AppendUtf8(kCp437Glyphs[byte], out);
  return out;
}

std::optional<std::uint8_t> Cp437FromCodePoint(char32_t code_point) {
  const auto* found = std::lower_bound(
      kUpperHalfByCodePoint.begin(), kUpperHalfByCodePoint.end(), code_point,
      [](const std::pair<char32_t, std::uint8_t>& entry, char32_t cp) { return entry.first < cp; });
  // The search stops at the first entry not below the code point, which may be a larger one, so
  // equality is checked.
  if (found == kUpperHalfByCodePoint.end() || found->first != code_point) return std::nullopt;
  return found->second;
}

}  // namespace services
