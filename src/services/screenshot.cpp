#include "services/screenshot.h"

#include <png.h>

#include <algorithm>
#include <array>

#include "services/font.h"
#include "services/screen.h"
#include "services/vga_palette.h"

namespace services {

namespace {

constexpr int kCellWidth = 8;
constexpr int kBytesPerPixel = 4;
constexpr int kTextColours = 16;
constexpr std::uint8_t kOpaque = 255;
constexpr std::uint8_t kBlinkBit = 0x80;
// The VGA BIOS sets the text-mode cursor to scan lines 13 and 14 of the
// 16-line cell; it takes the foreground colour of the cell under it.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

// A 6-bit DAC component at the full 8-bit range (0x2A becomes 0xAA); the
// registers keep six bits.
std::uint8_t Expand(std::uint8_t component) {
  return static_cast<std::uint8_t>(((component & 63) * 255 + 31) / 63);
}

RgbaImage Blank(int width, int height) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height * kBytesPerPixel, 0);
  return image;
}

// A colour as the four bytes of a pixel, in memory order.
using Pixel = std::array<std::uint8_t, kBytesPerPixel>;

Pixel PixelOf(const DacEntry& colour) {
  return {Expand(colour.r), Expand(colour.g), Expand(colour.b), kOpaque};
}

// A front end renders the text screen for every frame it shows: each cell's
// sixteen rows go out as runs of whole pixels.
RgbaImage RenderText(const Screen& screen, TextPhase phase) {
  const Font& font = Font8x16();
  RgbaImage image = Blank(screen.columns() * kCellWidth, screen.rows() * font.height);
  std::array<Pixel, kTextColours> colours{};
  for (int i = 0; i < kTextColours; ++i) colours[i] = PixelOf(kDefaultPalette[i]);
  const bool cursor_on = phase.cursor_shown && screen.cursor_visible();
  const int cursor_row = screen.row();
  const int cursor_column = screen.column();
  const std::size_t stride = static_cast<std::size_t>(image.width) * kBytesPerPixel;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const Cell& cell = screen.cell(row, column);
      const Pixel& ink = colours[cell.attr % kTextColours];
      const Pixel& paper = colours[(cell.attr >> 4) & 7];
      const auto glyph = font.Glyph(cell.ch);
      const bool hidden = (cell.attr & kBlinkBit) && !phase.blink_visible;
      const bool cursor = cursor_on && row == cursor_row && column == cursor_column;
      std::uint8_t* top = image.pixels.data() +
                          static_cast<std::size_t>(row - 1) * font.height * stride +
                          static_cast<std::size_t>(column - 1) * kCellWidth * kBytesPerPixel;
      for (int y = 0; y < font.height; ++y) {
        const bool cursor_line = cursor && y >= kCursorFirstLine && y <= kCursorLastLine;
        const unsigned bits = cursor_line ? 0xFFu : hidden ? 0u : glyph[y];
        std::uint8_t* out = top + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < kCellWidth; ++x, out += kBytesPerPixel) {
          const Pixel& colour = ((bits << x) & 0x80) ? ink : paper;
          std::copy(colour.begin(), colour.end(), out);
        }
      }
    }
  }
  return image;
}

// In mode 12h a pixel's four bits index the first 16 colour registers
// directly, which shows the colours the adapter's attribute palette gives
// them after a mode set.
RgbaImage RenderGraphics(const Vga& vga) {
  RgbaImage image = Blank(vga.width(), vga.height());
  std::array<Pixel, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = PixelOf(vga.dac()[i]);
  auto out = image.pixels.begin();
  for (int y = 0; y < vga.height(); ++y) {
    for (int x = 0; x < vga.width(); ++x) {
      const auto& colour = colours[vga.Pixel(x, y)];
      out = std::copy(colour.begin(), colour.end(), out);
    }
  }
  return image;
}

}  // namespace

std::uint32_t DacRgb(const DacEntry& entry) {
  return static_cast<std::uint32_t>(Expand(entry.r)) << 16 |
         static_cast<std::uint32_t>(Expand(entry.g)) << 8 | Expand(entry.b);
}

RgbaImage RenderRgba(const Screen& screen, TextPhase phase) {
  if (screen.vga().mode() == VideoMode::kText) return RenderText(screen, phase);
  return RenderGraphics(screen.vga());
}

bool WritePng(const RgbaImage& image, const std::filesystem::path& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  // The alpha is always opaque: the file leaves it out.
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (std::size_t at = 0; at < image.pixels.size(); at += kBytesPerPixel) {
    rgb.insert(rgb.end(), image.pixels.begin() + at, image.pixels.begin() + at + 3);
  }
  png.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return written;
}

}  // namespace services
