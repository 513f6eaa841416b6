#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "services/vga_palette.h"

namespace services {

class Screen;

// A colour register as 8-bit RGB (0xRRGGBB), as the screen shots show it.
[[nodiscard]] std::uint32_t DacRgb(const DacEntry& entry);

// A picture of the screen: 4 bytes a pixel (red, green, blue, alpha 255, not
// premultiplied), rows from the top, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Text mode at one moment: the adapter blinks the cells whose attribute has
// bit 7 set, and its cursor. A screen shot shows blinking cells in their
// visible phase and no cursor; a front end showing the screen live passes
// the phase of the moment.
struct TextPhase {
  bool blink_visible = true;  // blinking cells show their character
  bool cursor_shown = false;  // the underline cursor at the screen's cursor
};

// The screen as it looks: the graphics modes at their native size through the
// colour registers; text mode as 8 x 16 cells in the 16 VGA colours.
[[nodiscard]] RgbaImage RenderRgba(const Screen& screen, TextPhase phase = {});

// Writes the picture as an 8-bit RGB PNG; false when the file cannot be
// written.
[[nodiscard]] bool WritePng(const RgbaImage& image, const std::filesystem::path& path);

}  // namespace services
