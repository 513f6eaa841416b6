/*
 * Compares a screenshot with an expected picture in three steps: find the rectangle that is not
 * background, sample it down to the picture's own size, and measure the remaining difference. The
 * functions share no state and work on packed RGBA rows, four bytes a pixel. Alpha is copied when
 * sampling but never compared.
 */
#include "real_terminals/picture_match.h"

#include <algorithm>
#include <cmath>

namespace real_terminal {

std::uint32_t PixelAt(const services::RgbaImage& image, int x, int y) {
  // Nothing is checked here: x and y must lie inside the image.
  const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

std::optional<Rect> BoundsOfOther(const services::RgbaImage& shot, std::uint32_t background) {
  // The limits start inside out, so the first differing pixel sets all four, and right stays -1 if
  // there is none.
  int left = shot.width, right = -1, top = shot.height, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (PixelAt(shot, x, y) == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

services::RgbaImage SampleCentres(const services::RgbaImage& shot, Rect rect, int width,
                                  int height) {
  services::RgbaImage out{width, height,
                          std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    // Half a pixel is added to hit the centre: with 400 rows read as 200, row 0 takes row 1 and
    // row 1 takes row 3.
    const int sy = rect.y + static_cast<int>((y + 0.5) * rect.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = rect.x + static_cast<int>((x + 0.5) * rect.width / width);
      std::uint8_t* to = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // Samples outside the shot stay zero, transparent black.
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
      const std::uint8_t* from = &shot.pixels[(static_cast<std::size_t>(sy) * shot.width + sx) * 4];
      std::copy(from, from + 4, to);
    }
  }
  return out;
}

double Rmse(const services::RgbaImage& a, const services::RgbaImage& b) {
  // Empty images also count as fully different, which keeps the division below from having a zero
  // count.
  if (a.width != b.width || a.height != b.height || a.width <= 0 || a.height <= 0) return 1;
  double sum = 0;
  const std::size_t count = static_cast<std::size_t>(a.width) * a.height;
  for (std::size_t i = 0; i < count; ++i) {
    for (int channel = 0; channel < 3; ++channel) {
      const double d = (a.pixels[i * 4 + channel] - b.pixels[i * 4 + channel]) / 255.0;
      sum += d * d;
    }
  }
  return std::sqrt(sum / (static_cast<double>(count) * 3));
}

}  // namespace real_terminal
