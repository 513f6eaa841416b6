/*
 * Checks the terminal frontend's translation of text-mode screen content: bytes to UTF-8 and back,
 * and colours to terminal codes. The character tests combine hand-picked glyphs, a comparison with
 * iconv and a round trip from code point to byte. The colour tests go from a single colour at each
 * depth to whole attributes rendered as escape parameters, and end with how the depth is chosen.
 * Most are tables of cases whose failure message names the row.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "frontend/terminal/colours.h"
#include "frontend/terminal/cp437.h"

namespace {

using terminal::ColourDepth;
using terminal::Style;
using terminal::TermColour;

struct GlyphCase {
  // Kept as int so that a failure prints a number; a std::uint8_t would be streamed as a
  // character.
  int byte;
  const char* utf8;
};

// Control values must yield printable glyphs: 0x0A and 0x0D draw symbols instead of moving the
// cursor, and 0x00 becomes a plain space.
TEST(Cp437, SpotChecks) {
  const GlyphCase rows[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x02, "\u263B"}, {0x03, "\u2665"}, {0x07, "\u2022"},
      {0x0A, "\u25D9"}, {0x0D, "\u266A"}, {0x10, "\u25BA"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"},
      {0x20, " "},      {0x41, "A"},      {0x7E, "~"},      {0x7F, "\u2302"}, {0x80, "\u00C7"},
      {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xC9, "\u2554"}, {0xCD, "\u2550"},
      {0xDA, "\u250C"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const GlyphCase& row : rows) {
    EXPECT_EQ(terminal::Cp437ToUtf8(static_cast<std::uint8_t>(row.byte)), row.utf8)
        << "byte " << row.byte;
  }
}

// Outside the control range the table is the code page the host's iconv knows.
TEST(Cp437, AgreesWithTheHostCodePage) {
  iconv_t convert = iconv_open("UTF-8", "CP437");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1)) << "glibc iconv lacks CP437";
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // iconv turns 0x7F into the DEL control character, while the table draws U+2302 there.
    if (byte == 0x7F) continue;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* in_p = in;
    char* out_p = out;
    // iconv moves the pointers and lowers the counts as it converts, so they are set up anew for
    // each byte.
    std::size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(convert, &in_p, &in_left, &out_p, &out_left), static_cast<std::size_t>(-1))
        << byte;
    // out_p now stands just past the last byte written, so the string holds exactly the converted
    // sequence.
    EXPECT_EQ(terminal::Cp437ToUtf8(static_cast<std::uint8_t>(byte)), std::string(out, out_p))
        << "byte " << byte;
  }
  iconv_close(convert);
}

// The round trip also shows that no two bytes from 0x80 up share a glyph, since one of them would
// then come back as the other.
TEST(Cp437, TypedCharactersFindTheirByte) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(terminal::Cp437FromCodePoint(terminal::kCp437Glyphs[byte]), byte) << "byte " << byte;
  }
  EXPECT_EQ(terminal::Cp437FromCodePoint(U'\u263A'), std::nullopt)
      << "control-range glyphs are no keys";
  // The euro sign has no place in this code page, so the lookup must report nothing, not a
  // substitute.
  EXPECT_EQ(terminal::Cp437FromCodePoint(U'\u20AC'), std::nullopt);
}

struct ColourCase {
  int vga;
  ColourDepth depth;
  TermColour expected;
};

TEST(Colours, VgaColoursOnEachDepth) {
  using K = TermColour::Kind;
  // The 256-colour values follow the cube formula 16 + 36r + 6g + b: VGA 6 is AA5500, nearest to
  // levels 3, 1, 0, giving 130. VGA 7 is nearer to a grey of the ramp, 248. The ANSI values swap
  // the red and blue bits and keep the bright bit, so 1 becomes 4 and 9 becomes 12.
  const ColourCase rows[] = {
      {0, ColourDepth::kTrueColour, {K::kRgb, 0x000000}},
      {1, ColourDepth::kTrueColour, {K::kRgb, 0x0000AA}},
      {6, ColourDepth::kTrueColour, {K::kRgb, 0xAA5500}},
      {8, ColourDepth::kTrueColour, {K::kRgb, 0x555555}},
      {9, ColourDepth::kTrueColour, {K::kRgb, 0x5555FF}},
      {15, ColourDepth::kTrueColour, {K::kRgb, 0xFFFFFF}},
      {0, ColourDepth::kIndexed256, {K::kIndexed, 16}},
      {4, ColourDepth::kIndexed256, {K::kIndexed, 124}},
      {6, ColourDepth::kIndexed256, {K::kIndexed, 130}},
      {7, ColourDepth::kIndexed256, {K::kIndexed, 248}},
      {14, ColourDepth::kIndexed256, {K::kIndexed, 227}},
      {1, ColourDepth::kAnsi16, {K::kAnsi, 4}},
      {3, ColourDepth::kAnsi16, {K::kAnsi, 6}},
      {4, ColourDepth::kAnsi16, {K::kAnsi, 1}},
      {6, ColourDepth::kAnsi16, {K::kAnsi, 3}},
      {9, ColourDepth::kAnsi16, {K::kAnsi, 12}},
      {12, ColourDepth::kAnsi16, {K::kAnsi, 9}},
      {14, ColourDepth::kAnsi8, {K::kAnsi, 11}},
  };
  for (const ColourCase& row : rows) {
    EXPECT_EQ(terminal::VgaColour(row.vga, row.depth), row.expected)
        << "VGA " << row.vga << " depth " << static_cast<int>(row.depth);
  }
}

struct SgrCase {
  std::uint8_t attribute;
  ColourDepth depth;
  std::string parameters;
};

// Colours of the graphics modes' palette, as the text layer shows them.
TEST(Colours, RgbOnEachDepth) {
  struct Case {
    std::uint32_t rgb;
    ColourDepth depth;
    TermColour expected;
  };
  using K = TermColour::Kind;
  // FE0000 lands on dark red because AA0000 differs by 84 in one channel, while bright red FF5555
  // differs by 85 in both green and blue.
  const Case rows[] = {
      {0x102030, ColourDepth::kTrueColour, {K::kRgb, 0x102030}},
      {0xFFFF55, ColourDepth::kIndexed256, {K::kIndexed, 227}},  // VGA yellow, as VgaColour
      {0xFF0000, ColourDepth::kIndexed256, {K::kIndexed, 196}},  // the cube's red
      {0x808080, ColourDepth::kIndexed256, {K::kIndexed, 244}},  // a grey of the ramp
      {0xFE0000, ColourDepth::kAnsi16, {K::kAnsi, 1}},           // nearest: VGA red
      {0x0000AA, ColourDepth::kAnsi8, {K::kAnsi, 4}},            // VGA blue, ANSI order
  };
  for (const Case& row : rows) {
    EXPECT_EQ(terminal::RgbColour(row.rgb, row.depth), row.expected)
        << std::hex << row.rgb << " depth " << static_cast<int>(row.depth);
  }
}

TEST(Colours, AttributesAsSgrParameters) {
  // The low four bits are the foreground, the next three the background and the top bit blink.
  // 0x1E is foreground 14 on background 1: ANSI 11 and 4, written 93 and 44. With eight colours,
  // brightness becomes the bold parameter 1 before 33. 0xCF has background 4, not 12, because its
  // top bit means blink.
  const SgrCase rows[] = {
      {0x07, ColourDepth::kAnsi16, ";37;40"},
      {0x1E, ColourDepth::kAnsi16, ";93;44"},  // yellow on blue
      {0x1E, ColourDepth::kAnsi8, ";1;33;44"},
      {0x1E, ColourDepth::kIndexed256, ";38;5;227;48;5;19"},
      {0x1E, ColourDepth::kTrueColour, ";38;2;255;255;85;48;2;0;0;170"},
      {0xCF, ColourDepth::kAnsi16, ";97;41;5"},  // blinking white on red
  };
  for (const SgrCase& row : rows) {
    const Style style = terminal::AttributeStyle(row.attribute, row.depth);
    std::string parameters;
    // Each call appends to the same string with a leading semicolon, so foreground must come
    // before background to match the expected order.
    terminal::AppendColourParameters(style.fg, true, row.depth, parameters);
    terminal::AppendColourParameters(style.bg, false, row.depth, parameters);
    if (style.blink) parameters += ";5";
    EXPECT_EQ(parameters, row.parameters) << "attribute " << static_cast<int>(row.attribute);
  }
}

TEST(Colours, DepthFromTheEnvironment) {
  struct DepthCase {
    const char* colorterm;
    int colours;
    ColourDepth expected;
  };
  // A recognised COLORTERM value wins over the colour count, even when that is 8. An unset or
  // unknown value such as "yes" leaves the choice to the count.
  const DepthCase rows[] = {
      {"truecolor", 8, ColourDepth::kTrueColour}, {"24bit", 256, ColourDepth::kTrueColour},
      {nullptr, 256, ColourDepth::kIndexed256},   {"yes", 256, ColourDepth::kIndexed256},
      {nullptr, 16, ColourDepth::kAnsi16},        {nullptr, 8, ColourDepth::kAnsi8},
  };
  for (const DepthCase& row : rows) {
    EXPECT_EQ(terminal::ChooseColourDepth(row.colorterm, row.colours), row.expected)
        << (row.colorterm ? row.colorterm : "(unset)") << " " << row.colours;
  }
}

}  // namespace
