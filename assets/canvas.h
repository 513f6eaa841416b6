#pragma once

// A small 256-colour drawing surface for the boot pictures, and the bitmap
// layout the boot screen reads: a 1078-byte header (file and information
// header, 256 palette entries of blue, green, red, unused), then the rows,
// bottom row first, one byte a pixel, no row padding.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

using Palette = std::array<Rgb, 256>;

class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t fill);

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t At(int x, int y) const;
  void Set(int x, int y, std::uint8_t colour);

  // Every pixel for which shade gives a colour (the optional's value).
  void Shade(const std::function<int(int x, int y)>& shade);
  void FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void FrameRect(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // A filled polygon by the even-odd rule, sampled at pixel centres.
  void FillPolygon(const std::vector<std::array<double, 2>>& points, std::uint8_t colour);
  void Line(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // Text in the 5 x 7 face, each dot scale x scale pixels; colour_of gives
  // the colour of a dot by its row within the glyph (0-6).
  void Text(int x, int y, std::string_view text, int scale,
            const std::function<std::uint8_t(int row)>& colour_of);
  static int TextWidth(std::string_view text, int scale);

  // The file bytes in the bitmap layout described above.
  [[nodiscard]] std::string Bitmap(const Palette& palette) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

// The colour of a ramp of count entries from first at t in [0, 1], with a
// 4 x 4 ordered dither between neighbouring entries.
[[nodiscard]] std::uint8_t Ramp(int first, int count, double t, int x, int y);

}  // namespace pictures
