#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace display {

// The video segment of the VGA graphics modes.
inline constexpr int kVideoSegment = 0xA000;

// The head of a 256-colour bitmap file: the 14-byte file header, the 40-byte
// information header and 256 palette entries of blue, green, red and one
// unused byte. The pixel rows follow it directly.
inline constexpr std::size_t kBitmapFileHeaderSize = 14;
inline constexpr std::size_t kBitmapInfoHeaderSize = 40;
inline constexpr std::size_t kBitmapPaletteSize = 256 * 4;
inline constexpr std::size_t kBitmapHeaderSize = 1078;
static_assert(kBitmapFileHeaderSize + kBitmapInfoHeaderSize + kBitmapPaletteSize ==
              kBitmapHeaderSize);

struct BitmapColour {
  std::uint8_t blue = 0, green = 0, red = 0;
  bool operator==(const BitmapColour&) const = default;
};

// What DrawBitmap takes from the header; everything else in it is trusted to
// say 8 bits a pixel, unpadded rows starting at byte 1078.
struct BitmapHeader {
  std::int32_t width = 0;   // at byte 18
  std::int32_t height = 0;  // at byte 22
  std::array<BitmapColour, 256> palette{};
  bool operator==(const BitmapHeader&) const = default;
};

// Bytes missing at the end read as zero.
[[nodiscard]] BitmapHeader DecodeBitmapHeader(std::string_view bytes);
// The 1078 bytes of a complete header of an 8-bit bitmap with these values.
[[nodiscard]] std::string EncodeBitmapHeader(const BitmapHeader& header);

// The host file of a bitmap path: after "FAT:" a host path, otherwise a
// virtual path of HLVFS (the current directory is kept).
[[nodiscard]] std::string BitmapHostPath(core::System& sys, std::string_view path);

// Draws a 256-colour bitmap file into a video segment with bytes_per_line
// bytes a screen line, its top left corner at the offsets, bottom row first.
// Pixels of the transparent colour are skipped; with the palette flag set the
// colour registers are loaded from the file's palette first. A missing file
// draws nothing (and loads a black palette); a short one reads as zero bytes
// where it ends. Only segment A000 is video memory here.
void DrawBitmap(core::System& sys, int segment, int bytes_per_line, int x_offset, int y_offset,
                std::string_view path, int palette_flag, int transparent);

}  // namespace display
