#pragma once

// Reading a VGA picture back out of a terminal's screenshot: where it lies,
// the picture at its own resolution, and how far it is from the expected one.

#include <cstdint>
#include <optional>

#include "services/screenshot.h"

namespace real_terminal {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle holding every pixel of a colour other than
// background (0xRRGGBB); nullopt when there is none.
[[nodiscard]] std::optional<Rect> BoundsOfOther(const services::RgbaImage& shot,
                                                std::uint32_t background);

// The rectangle read back at width x height: each output pixel is the shot's
// pixel at the centre of its part of the rectangle. A picture scaled up by
// nearest neighbour (every source pixel a block of two or more shown pixels)
// comes back pixel for pixel; a smoothed or coarse one does not.
[[nodiscard]] services::RgbaImage SampleCentres(const services::RgbaImage& shot, Rect rect,
                                                int width, int height);

// The root mean square of the red, green and blue differences, as a fraction
// of full scale (0 the same, 1 black against white); 1 when the sizes differ.
[[nodiscard]] double Rmse(const services::RgbaImage& a, const services::RgbaImage& b);

// The colour of a pixel as 0xRRGGBB.
[[nodiscard]] std::uint32_t PixelAt(const services::RgbaImage& image, int x, int y);

}  // namespace real_terminal
