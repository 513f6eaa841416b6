/*
 * Parses PSF1 console fonts into fixed-height glyph rows and serves two built-in fonts. Each
 * built-in font is parsed on the first call for it and then shared by reference for the rest of
 * the run.
 */
#include "services/font.h"

#include <algorithm>
#include <cstdlib>

#include "services/console_fonts.inc"

namespace services {

namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::size_t kPsf1HeaderSize = 4;

// The built-in fonts are part of the build; one that does not parse means the
// build took a wrong file, which no run can recover from.
Font BuiltInFont(std::span<const std::uint8_t> bytes) {
  std::optional<Font> font = ParsePsf1(bytes);
  if (!font) std::abort();
  return *font;
}

}  // namespace

std::optional<Font> ParsePsf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPsf1HeaderSize || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1) {
    return std::nullopt;
  }
  const int height = bytes[3];
  if (height < 1 || height > Font::kMaxHeight) return std::nullopt;
  const std::size_t glyph_bytes = static_cast<std::size_t>(Font::kGlyphs) * height;
  // Only the glyph rows are required and copied; bytes after them are ignored.
  if (bytes.size() < kPsf1HeaderSize + glyph_bytes) return std::nullopt;
  Font font;
  font.height = height;
  std::copy_n(bytes.begin() + kPsf1HeaderSize, glyph_bytes, font.rows.begin());
  return font;
}

Font CutFont(const Font& font, int height) {
  Font cut;
  // A cut can't add rows. The source height must be at least 1, as ParsePsf1 ensures, for the
  // clamp's bounds to be valid.
  cut.height = std::clamp(height, 1, font.height);
  for (int ch = 0; ch < Font::kGlyphs; ++ch) {
    const auto glyph = font.Glyph(static_cast<std::uint8_t>(ch));
    // Glyphs are packed at the new height: cut to 8 rows, glyph 65 starts at row 520.
    std::copy_n(glyph.begin(), cut.height, cut.rows.begin() + ch * cut.height);
  }
  return cut;
}

const Font& Font8x16() {
  static const Font font = BuiltInFont(kPsf8x16);
  return font;
}

const Font& Font8x8() {
  static const Font font = CutFont(BuiltInFont(kPsf8x9), 8);
  return font;
}

}  // namespace services
