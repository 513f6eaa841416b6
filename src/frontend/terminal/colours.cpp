#include "frontend/terminal/colours.h"

#include <string_view>

namespace terminal {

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
  return {TermColour::Kind::kAnsi, kVgaToAnsi[index]};
}

Style AttributeStyle(std::uint8_t attribute, ColourDepth depth) {
  return {VgaColour(attribute & 15, depth), VgaColour((attribute >> 4) & 7, depth),
          (attribute & 0x80) != 0};
}

ColourDepth ChooseColourDepth(const char* colorterm, int terminfo_colours) {
  if (colorterm) {
    const std::string_view value = colorterm;
    if (value == "truecolor" || value == "24bit") return ColourDepth::kTrueColour;
  }
  if (terminfo_colours >= 256) return ColourDepth::kIndexed256;
  if (terminfo_colours >= 16) return ColourDepth::kAnsi16;
  return ColourDepth::kAnsi8;
}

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
        out += std::to_string((foreground ? 30 : 40) + (v - 8));
      } else {
        out += ';';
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
