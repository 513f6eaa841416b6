#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace services {

// The VGA adapter behind the graphics modes.
enum class VideoMode { kText = 0, kVga12 = 12, kVga13 = 13 };

struct DacEntry {
  std::uint8_t r = 0, g = 0, b = 0;  // 6-bit components, 0-63
  bool operator==(const DacEntry&) const = default;
};

class Vga {
 public:
  static constexpr std::size_t kSegmentSize = 65536;

  VideoMode mode() const { return mode_; }
  // Switches the adapter: clears video memory and loads the default palette.
  void SetMode(VideoMode mode);

  // Mode 13h: the 64 KiB video segment, the screen being its first 64000 bytes.
  std::vector<std::uint8_t>& segment() { return segment_; }
  const std::vector<std::uint8_t>& segment() const { return segment_; }
  int width() const;
  int height() const;
  // The colour index at a pixel of the current graphics mode (0 outside).
  std::uint8_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint8_t colour);
  void Clear(std::uint8_t colour = 0);

  // Draws the glyph of a text cell (1-based row and column) with the font of
  // the mode, foreground on background.
  void DrawGlyph(int row, int column, std::uint8_t ch, std::uint8_t foreground,
                 std::uint8_t background);
  // Moves the text area up by one text row of the given row count, filling
  // the freed row with the background colour.
  void ScrollText(int rows, std::uint8_t background);

  std::array<DacEntry, 256>& dac() { return dac_; }
  const std::array<DacEntry, 256>& dac() const { return dac_; }

 private:
  VideoMode mode_ = VideoMode::kText;
  std::vector<std::uint8_t> segment_ = std::vector<std::uint8_t>(kSegmentSize, 0);
  std::vector<std::uint8_t> planar_;  // mode 12h, one byte a pixel
  std::array<DacEntry, 256> dac_{};
};

}  // namespace services
