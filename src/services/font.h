#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace services {

// A bitmap font of 256 glyphs in code page 437 order, 8 pixels wide: one byte
// a row, the most significant bit leftmost.
struct Font {
  static constexpr int kGlyphs = 256;
  static constexpr int kMaxHeight = 32;

  int height = 0;
  std::array<std::uint8_t, kGlyphs * kMaxHeight> rows{};

  std::span<const std::uint8_t> Glyph(std::uint8_t ch) const {
    return {rows.data() + static_cast<std::size_t>(ch) * height, static_cast<std::size_t>(height)};
  }
};

// Reads a PSF1 console font (magic 36 04, mode, height, then the glyphs).
// Only the first 256 glyphs are kept; a Unicode table after them is ignored.
// Empty when the bytes are no PSF1 font or are too short for its glyphs.
[[nodiscard]] std::optional<Font> ParsePsf1(std::span<const std::uint8_t> bytes);

// The face keeps the first height rows of each glyph and drops the rest.
[[nodiscard]] Font CutFont(const Font& font, int height);

// The fonts of the graphics modes, built into the program from Debian's
// console-data: 8 x 16 (mode 12h) and 8 x 8 (mode 13h, the 8 x 9 face without
// its last row, which only box and block glyphs use).
const Font& Font8x16();
const Font& Font8x8();

}  // namespace services
