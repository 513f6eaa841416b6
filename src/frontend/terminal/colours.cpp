/*
 * Turns VGA and RGB colours into what a terminal of a given depth can show, then into escape
 * sequence parameters. ChooseColourDepth settles the depth, the colour functions use it to pick an
 * RGB value, a palette index or an ANSI number, and AppendColourParameters writes that choice out.
 * The last step needs the same depth again, because an ANSI number from 8 to 15 is written
 * differently when the terminal has only eight colours.
 */
#include "frontend/terminal/colours.h"

#include <limits>
#include <string_view>

namespace terminal {

namespace {

// The levels of the 6 x 6 x 6 colour cube at 16-231 of the xterm palette, and
// its greys at 232-255 (8, 18, ... 238).
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
constexpr int kGreys = 24;
constexpr int kGreyFirst = 8;
constexpr int kGreyStep = 10;

// The sum of squared channel differences, at most 3 * 255 * 255 = 195075. No root is taken, since
// callers only compare distances.
int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (const int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    sum += d * d;
  }
  return sum;
}

std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

int NearestVga(std::uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    // The strict comparison keeps the lower index on a tie.
    if (Distance(rgb, kVgaRgb[i]) < Distance(rgb, kVgaRgb[best])) best = i;
  }
  return best;
}

int NearestIndexed256(std::uint32_t rgb) {
  int best = kCubeStart;
  int best_distance = std::numeric_limits<int>::max();
  const auto consider = [&](int index, std::uint32_t colour) {
    const int d = Distance(rgb, colour);
    // On a tie the earlier candidate stays, so a cube entry wins over an equally near grey.
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  };
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // The levels act as base 6 digits with red the highest: full red is 16 + 36 * 5 = 196.
        consider(kCubeStart + 36 * r + 6 * g + b,
                 Rgb(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]));
      }
    }
  }
  for (int k = 0; k < kGreys; ++k) {
    const int level = kGreyFirst + kGreyStep * k;
    consider(kGreyStart + k, Rgb(level, level, level));
  }
  return best;
}

}  // namespace

TermColour VgaColour(int vga_index, ColourDepth depth) {
  const int index = vga_index & 15;
  switch (depth) {
    case ColourDepth::kTrueColour:
      return {TermColour::Kind::kRgb, kVgaRgb[index]};
    case ColourDepth::kIndexed256:
      return {TermColour::Kind::kIndexed, kVgaNearest256[index]};
    case ColourDepth::kAnsi16:
    case ColourDepth::kAnsi8:
      break;
  }
  // Both ANSI depths get the same number here; the difference between them is made in
  // AppendColourParameters.
  return {TermColour::Kind::kAnsi, kVgaToAnsi[index]};
}

TermColour RgbColour(std::uint32_t rgb, ColourDepth depth) {
  // Bits above the 24 colour bits would make the table comparison below miss an exact match.
  rgb &= 0xFFFFFF;
  if (depth == ColourDepth::kTrueColour) return {TermColour::Kind::kRgb, rgb};
  // An exact VGA colour takes the VgaColour path, so it comes out the same whether given by index
  // or by RGB.
  for (int i = 0; i < 16; ++i) {
    if (kVgaRgb[i] == rgb) return VgaColour(i, depth);
  }
  if (depth == ColourDepth::kIndexed256) {
    return {TermColour::Kind::kIndexed, static_cast<std::uint32_t>(NearestIndexed256(rgb))};
  }
  return VgaColour(NearestVga(rgb), depth);
}

Style AttributeStyle(std::uint8_t attribute, ColourDepth depth) {
  // Attribute 0x9E gives foreground 14, background 1 and a true flag from bit 7, which is kept out
  // of the background number.
  return {VgaColour(attribute & 15, depth), VgaColour((attribute >> 4) & 7, depth),
          (attribute & 0x80) != 0};
}

ColourDepth ChooseColourDepth(const char* colorterm, int terminfo_colours) {
  if (colorterm) {
    const std::string_view value = colorterm;
    if (value == "truecolor" || value == "24bit") return ColourDepth::kTrueColour;
  }
  // Reached with a null or unrecognised colorterm too; a count below 16, even a negative one, ends
  // as kAnsi8.
  if (terminfo_colours >= 256) return ColourDepth::kIndexed256;
  if (terminfo_colours >= 16) return ColourDepth::kAnsi16;
  return ColourDepth::kAnsi8;
}

// Each piece starts with a semicolon, so it continues a parameter list that out already holds.
void AppendColourParameters(const TermColour& colour, bool foreground, ColourDepth depth,
                            std::string& out) {
  switch (colour.kind) {
    case TermColour::Kind::kDefault:
      out += foreground ? ";39" : ";49";
      return;
    case TermColour::Kind::kAnsi: {
      const unsigned v = colour.value & 15;
      if (v < 8) {
        out += ';';
        out += std::to_string((foreground ? 30 : 40) + v);
      } else if (depth == ColourDepth::kAnsi8) {
        // No bright colours: bold brightens a foreground; a background stays dark.
        out += foreground ? ";1;" : ";";
        // Value 12 gives ";1;34" as a foreground and ";44" as a background.
        out += std::to_string((foreground ? 30 : 40) + (v - 8));
      } else {
        out += ';';
        // Value 12 gives 94 as a foreground and 104 as a background.
        out += std::to_string((foreground ? 90 : 100) + (v - 8));
      }
      return;
    }
    case TermColour::Kind::kIndexed:
      out += foreground ? ";38;5;" : ";48;5;";
      out += std::to_string(colour.value & 255);
      return;
    case TermColour::Kind::kRgb:
      out += foreground ? ";38;2;" : ";48;2;";
      out += std::to_string((colour.value >> 16) & 255);
      out += ';';
      out += std::to_string((colour.value >> 8) & 255);
      out += ';';
      out += std::to_string(colour.value & 255);
      return;
  }
}

}  // namespace terminal
