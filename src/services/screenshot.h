#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace services {

class Screen;

// A picture of the screen: 4 bytes a pixel (red, green, blue, alpha 255, not
// premultiplied), rows from the top, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The screen as it looks: the graphics modes at their native size through the
// colour registers; text mode as 8 x 16 cells in the 16 VGA colours (a
// blinking cell in its visible phase).
[[nodiscard]] RgbaImage RenderRgba(const Screen& screen);

// Writes the picture as an 8-bit RGB PNG; false when the file cannot be
// written.
[[nodiscard]] bool WritePng(const RgbaImage& image, const std::filesystem::path& path);

}  // namespace services
