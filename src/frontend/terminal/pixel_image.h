#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/vga.h"

namespace terminal {

// The picture of a graphics mode as it is sent to a terminal that shows
// pixels: colour indices into the mode's own palette, already scaled.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;      // row by row
  std::array<std::uint32_t, 256> rgb{};  // the colour registers as 0xRRGGBB
  bool operator==(const IndexedImage&) const = default;
};

// The size the picture is scaled to inside an area of the given pixels: the
// monitor's 4:3, each source column repeated a whole number of times where
// the area allows it (rows then repeated so the shape holds), else the
// largest 4:3 that fits.
struct PictureSize {
  int width = 0;
  int height = 0;
};
[[nodiscard]] PictureSize ScaledSize(int source_width, int source_height, int area_width,
                                     int area_height);

// The framebuffer scaled by nearest neighbour: every output pixel is one
// source pixel, no colour is mixed.
[[nodiscard]] IndexedImage ScalePicture(const services::Vga& vga, PictureSize size);

// Sixel graphics of rows [top, top + rows) of the image: one colour register
// per colour the rows use, at most colour_registers of them (more colours
// are mapped to the nearest of the most used). Pixels keep their place, so
// a band sent alone lands where it belongs when the cursor stands there.
[[nodiscard]] std::string EncodeSixel(const IndexedImage& image, int top, int rows,
                                      int colour_registers);

// The kitty graphics protocol: the image as compressed RGB, shown at its own
// pixel size (so the terminal does not smooth it), replacing the image of
// the same id in place.
[[nodiscard]] std::string EncodeKitty(const IndexedImage& image, int image_id);

// A rectangle of an image's pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The rectangle's pixels as an image of their own, in the same colours.
[[nodiscard]] IndexedImage CropImage(const IndexedImage& image, PixelRect rect);

// Where two images of one size differ, band by band: for each band of
// band_height rows (the last may be lower) holding pixels whose colour
// differs, the smallest rectangle inside the band that holds them. Images
// of different sizes differ everywhere: the whole image as one rectangle.
[[nodiscard]] std::vector<PixelRect> ChangedBands(const IndexedImage& before,
                                                  const IndexedImage& after, int band_height);

// The rectangle of the image written over the kitty image of that id that
// is already shown (its one frame edited in place); the rest stays as it was.
[[nodiscard]] std::string EncodeKittyPart(const IndexedImage& image, int image_id, PixelRect rect);

}  // namespace terminal
