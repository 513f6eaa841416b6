#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace terminal {

// What colours the terminal takes.
enum class ColourDepth {
  kAnsi8,       // 8 colours; bright foregrounds through bold
  kAnsi16,      // the 16 ANSI colours (themes may recolour them)
  kIndexed256,  // the xterm 256-colour palette
  kTrueColour,  // 24-bit RGB
};

// A colour as the terminal is told it.
struct TermColour {
  enum class Kind : std::uint8_t { kDefault, kAnsi, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  std::uint32_t value = 0;  // ANSI 0-15, palette index 0-255, or 0xRRGGBB
  bool operator==(const TermColour&) const = default;
};

// How a cell is drawn.
struct Style {
  TermColour fg;
  TermColour bg;
  bool blink = false;
  bool operator==(const Style&) const = default;
};

// The 16 text colours of the VGA in attribute order, as 8-bit RGB (6-bit DAC
// values 00/15/2A/3F scaled; brown's green is 15, not 2A).
inline constexpr std::array<std::uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The nearest entries of the xterm 256-colour palette to the VGA colours,
// avoiding 0-15, which terminal themes recolour.
inline constexpr std::array<std::uint8_t, 16> kVgaNearest256 = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
};

// VGA attribute order to ANSI order: bits 0 (blue) and 2 (red) swap places.
inline constexpr std::array<std::uint8_t, 16> kVgaToAnsi = {
    0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15,
};

// A VGA colour (0-15) on a terminal of the given depth.
[[nodiscard]] TermColour VgaColour(int vga_index, ColourDepth depth);

// A colour given as 8-bit RGB (0xRRGGBB) on a terminal of the given depth:
// exact in 24 bits, else the nearest the terminal has (the VGA colours
// themselves map as VgaColour does).
[[nodiscard]] TermColour RgbColour(std::uint32_t rgb, ColourDepth depth);

// The style of a VGA text attribute: bit 7 blink, bits 4-6 background,
// bits 0-3 foreground.
[[nodiscard]] Style AttributeStyle(std::uint8_t attribute, ColourDepth depth);

// The depth from the environment and the terminal description: 24-bit when
// COLORTERM says truecolor or 24bit, else by the terminal's colour count.
[[nodiscard]] ColourDepth ChooseColourDepth(const char* colorterm, int terminfo_colours);

// Appends the SGR parameters that select a colour (";38;5;n" style, with the
// leading ';'), as foreground or background.
void AppendColourParameters(const TermColour& colour, bool foreground, ColourDepth depth,
                            std::string& out);

}  // namespace terminal
