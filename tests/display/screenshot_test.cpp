/*
 * Draws on emulated screens, has them written as PNG files, reads those back through libpng and
 * compares single pixels with expected RGB values. A case builds a scripted session, constructs
 * the system on the session's host, draws through the screen or the display functions, and then
 * lets the session's frontend write the picture below the session's root. Text mode, two graphics
 * modes, a reloaded colour register and failing writes are covered this way. The last test draws
 * fuller scenes, which are also copied to a folder when an environment variable names one.
 */
#include "services/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/system.h"
#include "display/drawing.h"
#include "display/screen_modes.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

// A decoded picture, three bytes a pixel, rows from the top without padding. A failed read leaves
// it 0 by 0, so a size assertion stops a test before At would index an empty vector.
struct Png {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // Packs the pixel as 0xRRGGBB. The caller keeps x and y inside the picture. At width 640, pixel
  // (3, 149) starts at byte (149 * 640 + 3) * 3 = 286089.
  std::uint32_t At(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
  }
};

Png ReadPng(const std::filesystem::path& path) {
  // libpng's simplified API wants the structure zeroed and the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Png png;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  // The output format is chosen after the header is read and before PNG_IMAGE_SIZE, which computes
  // from it: 320 by 200 in RGB needs 192000 bytes.
  image.format = PNG_FORMAT_RGB;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 makes libpng pack the rows without gaps, which At relies on.
  if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) return {};
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  return png;
}

// The 16 VGA colours at 8 bits a component.
constexpr std::uint32_t kVgaColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A person checks the scenes by eye: with HALVO_KEEP_SHOTS set to a folder
// the pictures are copied there.
void Keep(const std::filesystem::path& png) {
  // Without the variable nothing is copied. The scenes call this before their pixel checks, so a
  // picture that fails them can still be looked at.
  if (const char* folder = std::getenv("HALVO_KEEP_SHOTS")) {
    std::filesystem::create_directories(folder);
    // Overwriting lets a second run into the same folder succeed; by default copy_file fails when
    // the target exists.
    std::filesystem::copy_file(png, std::filesystem::path(folder) / png.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(DisplayScreenshot, TextModeIsEightBySixteenCellsInTheVgaColours) {
  scripted::Session session;
  core::System sys(session.host);
  auto& screen = sys.screen();
  // Every foreground on every background: a full block shows the
  // foreground, a blank the background.
  for (int bg = 0; bg < 8; ++bg) {
    // Text rows count from 1: background 3 goes to text row 4, which is pixel rows 48 to 63.
    screen.Locate(bg + 1, 1);
    for (int fg = 0; fg < 16; ++fg) {
      screen.Color(fg, bg);
      // Each foreground takes two cells of 8 pixels: colour 5 fills x 80 to 87 and its blank x 88
      // to 95.
      screen.Print("\xDB ");
    }
  }
  screen.Locate(10, 1);
  screen.Color(15 + 16, 4);  // blinking: shown in the phase with the glyph
  screen.Print("\xDB");
  const auto path = session.root / "text.png";
  session.frontend.WritePng(path);
  const Png png = ReadPng(path);
  // 80 by 25 cells of 8 by 16 pixels. A wrong size ends the test here, because the loops below
  // would index outside the picture.
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      const int left = fg * 16;
      const int top = bg * 16;
      for (int y = top; y < top + 16; ++y) {
        for (int x = left; x < left + 8; ++x) {
          // ASSERT stops at the first wrong pixel; the loops compare 128 colour pairs of 256
          // pixels each.
          ASSERT_EQ(png.At(x, y), kVgaColours[fg]) << "fg " << fg << " bg " << bg;
          ASSERT_EQ(png.At(x + 8, y), kVgaColours[bg]) << "fg " << fg << " bg " << bg;
        }
      }
    }
  }
  // Text row 10 starts at pixel row 144, so this point lies inside the blinking block and must be
  // white, not the background's 0xAA0000.
  EXPECT_EQ(png.At(3, 9 * 16 + 5), 0xFFFFFFu);
  // The rest of the screen is blank in black.
  EXPECT_EQ(png.At(639, 399), 0u);
}

// One point goes into the last column of the last row and the origin must stay black, so a scaled,
// cropped or flipped picture fails too.
TEST(DisplayScreenshot, GraphicsModesAtNativeSizeThroughTheColourRegisters) {
  struct Case {
    const char* mode;
    int width, height;
    // May be larger than the mode can hold: 19 in QB12 keeps its low four bits, 3, and shows as
    // 0x00AAAA.
    int colour;
    std::uint32_t expected;  // the colour's default register at 8 bits
  } cases[] = {
      {"QB13", 320, 200, 40, 0xFF0000},  // 40: the first entry of the red hue ring
      {"QB13", 320, 200, 6, 0xAA5500},
      {"QB12", 640, 480, 9, 0x5555FF},
      {"QB12", 640, 480, 16 + 3, 0x00AAAA},  // four bits a pixel
  };
  for (const Case& c : cases) {
    scripted::Session session;
    core::System sys(session.host);
    display::SetScreenMode(sys, c.mode, 0);
    display::DrawPoint(sys, c.width - 1, c.height - 1, c.colour);
    const auto path = session.root / "shot.png";
    session.frontend.WritePng(path);
    const Png png = ReadPng(path);
    ASSERT_EQ(png.width, c.width) << c.mode;
    ASSERT_EQ(png.height, c.height) << c.mode;
    EXPECT_EQ(png.At(c.width - 1, c.height - 1), c.expected) << c.mode << " colour " << c.colour;
    EXPECT_EQ(png.At(0, 0), 0u) << c.mode;
  }

  // A register loaded with new values shows them.
  scripted::Session session;
  core::System sys(session.host);
  display::SetScreenMode(sys, "QB13", 0);
  auto& vga = sys.screen().vga();
  // The index comes first; the three bytes after it are the red, green and blue of register 200.
  // Components have six bits: 63 becomes 0xFF and 21 becomes 21 * 255 / 63 = 85, or 0x55.
  vga.SetDacWriteIndex(200);
  for (const std::uint8_t v : {63, 21, 0}) vga.WriteDacData(v);
  display::DrawPoint(sys, 1, 0, 200);
  // Rendered without going through a PNG, so the alpha byte can be compared as well.
  const services::RgbaImage image = services::RenderRgba(sys.screen());
  ASSERT_EQ(image.pixels.size(), 320u * 200 * 4);
  // Pixel (1, 0) occupies bytes 4 to 7, four bytes a pixel.
  EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.begin() + 4, image.pixels.begin() + 8),
            (std::vector<std::uint8_t>{0xFF, 0x55, 0x00, 0xFF}));
}

// The same failure shows in two ways: the service returns false, while the frontend throws.
TEST(DisplayScreenshot, AFileThatCannotBeWrittenIsReported) {
  scripted::Session session;
  EXPECT_FALSE(services::WritePng(services::RenderRgba(session.host.screen),
                                  session.root / "no-such-folder" / "x.png"));
  EXPECT_THROW(session.frontend.WritePng(session.root / "no-such-folder" / "x.png"),
               std::runtime_error);
  // The folder exists here, so the image without pixels is the reason for the failure.
  EXPECT_FALSE(services::WritePng(services::RgbaImage{}, session.root / "empty.png"));
}

// Three scenes to look at; each also checks a few of its own pixels.
TEST(DisplayScreenshot, ScenesForTheEye) {
  {
    scripted::Session session;
    core::System sys(session.host);
    display::SetScreenMode(sys, "QB13", 0);
    for (int colour = 0; colour < 256; ++colour) {
      // 32 bars to a row, 10 pixels apart: colour 40 gets x 80 and y 110, which is why (85, 115)
      // is checked below.
      const int x = (colour % 32) * 10, y = 100 + (colour / 32) * 10;
      display::DrawLine(sys, x, y, x + 9, y + 9, colour, display::kFilledBox);
    }
    display::DrawLine(sys, 5, 5, 314, 94, 15, display::kBoxOutline);
    display::DrawCircle(sys, 60, 50, 40, 14);
    // The fill starts at the circle's centre, so the closed outline has to be drawn before it.
    display::FloodFill(sys, 60, 50, 14);
    display::DrawCircle(sys, 160, 50, 40, 12);
    // A fan of nine lines from one foot, ending at x 220 to 308 in colours 32 to 48.
    for (int i = 0; i <= 8; ++i) display::DrawLine(sys, 220, 90, 220 + i * 11, 10, 32 + i * 2, 0);
    auto& screen = sys.screen();
    screen.Locate(2, 14);
    screen.SetForeground(11);
    screen.Print("Mode 13h: 320x200");
    const auto path = session.root / "scene-13h.png";
    session.frontend.WritePng(path);
    Keep(path);
    const Png png = ReadPng(path);
    EXPECT_EQ(png.At(60, 50), 0xFFFF55u);   // inside the filled circle
    EXPECT_EQ(png.At(85, 115), 0xFF0000u);  // the bar of colour 40
    EXPECT_EQ(png.At(0, 199), 0x000000u);   // below the bars
  }
  {
    scripted::Session session;
    core::System sys(session.host);
    display::SetScreenMode(sys, "QB12", 0);
    for (int colour = 0; colour < 16; ++colour) {
      display::DrawLine(sys, colour * 40, 300, colour * 40 + 39, 479, colour, display::kFilledBox);
    }
    // Radii 20 to 140 give r / 20 + 8 = 9 to 15, a different bright colour for each ring.
    for (int r = 20; r <= 140; r += 20) display::DrawCircle(sys, 320, 150, r, r / 20 + 8);
    display::DrawLine(sys, 0, 0, 639, 299, 15, 0);
    display::DrawLine(sys, 0, 299, 639, 0, 15, 0);
    auto& screen = sys.screen();
    screen.Locate(1, 1);
    screen.Color(14, 1);
    screen.Print("Mode 12h: 640x480, 16 colours, 80 x 30 text");
    const auto path = session.root / "scene-12h.png";
    session.frontend.WritePng(path);
    Keep(path);
    const Png png = ReadPng(path);
    EXPECT_EQ(png.At(5 * 40 + 20, 400), 0xAA00AAu);
    // At x 340 the two diagonals, drawn later, pass about nine rows away, so they do not cover
    // this pixel.
    EXPECT_EQ(png.At(320 + 20, 150), 0x5555FFu);  // on the ring of radius 20, colour 9
  }
  {
    scripted::Session session;
    core::System sys(session.host);
    auto& screen = sys.screen();
    screen.Color(15, 1);
    screen.PrintLine("\xC9" + std::string(30, '\xCD') + "\xBB");
    screen.PrintLine("\xBA Halvo text mode, 80 x 25     \xBA");
    screen.PrintLine("\xC8" + std::string(30, '\xCD') + "\xBC");
    screen.Color(7, 0);
    screen.PrintLine(
        "\xDA\xC4\xC4\xC2\xC4\xC4\xBF  \xB0\xB1\xB2\xDB\xDC\xDF\xFE  \x01\x02\x03\x04\x05\x06");
    screen.PrintLine("\xC3\xC4\xC4\xC5\xC4\xC4\xB4  \xE1\x9B\x9C\x9D\xAB\xAC\xF8\xFB");
    screen.PrintLine("\xC0\xC4\xC4\xC1\xC4\xC4\xD9");
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        screen.Color(fg, bg);
        // The digit names its own foreground, 10 as A; three cells a colour use 48 of the 80
        // columns.
        screen.Print(" " + std::string(1, "0123456789ABCDEF"[fg]) + " ");
      }
      screen.Color(7, 0);
      screen.PrintLine("");
    }
    const auto path = session.root / "scene-text.png";
    session.frontend.WritePng(path);
    Keep(path);
    const Png png = ReadPng(path);
    ASSERT_EQ(png.width, 640);
    // The frame's double line is white on blue: glyph rows 5 and 7 are lit.
    EXPECT_EQ(png.At(8 * 5 + 3, 4), 0x0000AAu);
    // x 43 falls in the sixth cell, within the run of 30 horizontals. In the first text row, pixel
    // rows equal glyph rows.
    EXPECT_EQ(png.At(8 * 5 + 3, 5), 0xFFFFFFu);
    EXPECT_EQ(png.At(8 * 5 + 3, 6), 0x0000AAu);
    EXPECT_EQ(png.At(8 * 5 + 3, 7), 0xFFFFFFu);
  }
}

}  // namespace
