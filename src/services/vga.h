#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "services/font.h"
#include "services/vga_palette.h"

namespace services {

// The VGA adapter behind the graphics modes.
enum class VideoMode { kText = 0, kVga12 = 12, kVga13 = 13 };

// What the console last printed into a text cell of a graphics mode: the
// glyph and the two colour indices it was drawn in.
struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t foreground = 0;
  std::uint8_t background = 0;
  bool operator==(const TextCell&) const = default;
};

// Video memory, the colour registers and the drawing operations of the
// graphics modes. Every operation takes palette indices and clips at the
// screen edge; in text mode nothing is drawn.
class Vga {
 public:
  // The 64 KiB window at segment A000; mode 13h shows its first 64000 bytes.
  static constexpr std::size_t kSegmentSize = 65536;
  static constexpr int kMode13Width = 320;
  static constexpr int kMode13Height = 200;
  static constexpr int kMode12Width = 640;
  static constexpr int kMode12Height = 480;

  VideoMode mode() const { return mode_; }
  // Switches the adapter: clears video memory and loads the default palette.
  void SetMode(VideoMode mode);

  // Mode 13h memory, one byte a pixel, 320 bytes a line.
  std::vector<std::uint8_t>& segment() { return segment_; }
  const std::vector<std::uint8_t>& segment() const { return segment_; }
  int width() const;
  int height() const;
  // The colour index at a pixel of the current graphics mode (0 outside).
  std::uint8_t Pixel(int x, int y) const;
  // Mode 12h keeps the low four bits of the colour.
  void SetPixel(int x, int y, std::uint8_t colour);
  void Clear(std::uint8_t colour = 0);

  // --- text in the graphics modes -------------------------------------------
  // The font of the mode (8 x 8 in 13h, 8 x 16 in 12h); null in text mode.
  const Font* font() const;
  // Draws the glyph of a text cell (1-based row and column), foreground on
  // background.
  void DrawGlyph(int row, int column, std::uint8_t ch, std::uint8_t foreground,
                 std::uint8_t background);
  // Moves the text area of the given row count up by one text row and fills
  // the freed row with the background colour.
  void ScrollText(int rows, std::uint8_t background);

  // --- the text layer ---------------------------------------------------------
  // Beside the pixels the adapter keeps the glyph last printed into each text
  // cell of the mode's font grid (40 x 25 in 13h, 80 x 30 in 12h), so a front
  // end that cannot show pixels can show the characters instead.
  int text_columns() const;
  int text_rows() const;
  // The text of a cell (0-based) while its pixels still show exactly that
  // glyph in those colours; nullopt once anything else (a line, a fill, a
  // bitmap, any pixel write) has changed it, and outside the grid.
  [[nodiscard]] std::optional<TextCell> IntactText(int row, int column) const;

  // --- drawing ----------------------------------------------------------------
  void Line(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void Box(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void FilledBox(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // The circle of the BASIC console: in mode 13h its vertical radius is 5/6 of
  // the horizontal one, so that it is round on a 4:3 screen. A negative
  // radius draws nothing.
  void Circle(int x, int y, int radius, std::uint8_t colour);
  // Paints outward from a point up to pixels of the border colour, as PAINT
  // does; nothing happens when the point is off screen or of the border colour.
  void FloodFill(int x, int y, std::uint8_t paint, std::uint8_t border);

  // --- colour registers -------------------------------------------------------
  std::array<DacEntry, 256>& dac() { return dac_; }
  const std::array<DacEntry, 256>& dac() const { return dac_; }
  // Port 3C8: the register the next writes to port 3C9 go to.
  void SetDacWriteIndex(std::uint8_t index);
  // Port 3C9: red, green, blue in turn (6 bits each), then the next register.
  void WriteDacData(std::uint8_t value);

 private:
  void Ellipse(int cx, int cy, int rx, int ry, std::uint8_t colour);

  VideoMode mode_ = VideoMode::kText;
  std::vector<std::uint8_t> segment_ = std::vector<std::uint8_t>(kSegmentSize, 0);
  std::vector<std::uint8_t> planar_;  // mode 12h, one byte a pixel
  void ResetTextLayer(std::uint8_t colour);
  TextCell& TextAt(int row, int column) {
    return text_[static_cast<std::size_t>(row) * text_columns() + column];
  }

  std::array<DacEntry, 256> dac_ = kDefaultPalette;
  std::vector<TextCell> text_;  // text_rows() x text_columns(), row by row
  std::uint8_t dac_index_ = 0;
  int dac_component_ = 0;
};

}  // namespace services
