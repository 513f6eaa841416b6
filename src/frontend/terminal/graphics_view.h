#pragma once

#include <optional>

#include "frontend/terminal/colours.h"
#include "frontend/terminal/frame_writer.h"
#include "frontend/terminal/pixel_image.h"
#include "services/screen.h"

namespace terminal {

// How the terminal can show pixels.
enum class PixelOutput { kSymbols, kSixel, kKitty };

// Where the picture of a graphics mode goes on the terminal: a cell rectangle
// whose pixel shape is the 4:3 of a VGA monitor.
struct ImagePlace {
  int row = 0;
  int column = 0;
  int columns = 0;
  int rows = 0;
};

// The largest 4:3 rectangle of cells that fits the terminal, centred. Cells
// are taken as cell_width x cell_height pixels (1 x 2 when unknown).
[[nodiscard]] ImagePlace FitPicture(int terminal_columns, int terminal_rows, int cell_width,
                                    int cell_height);

// The mode's text grid laid out on the terminal, centred: a 13h text cell
// spans two terminal columns, a 12h one one. nullopt when the terminal is
// smaller than the grid.
[[nodiscard]] std::optional<ImagePlace> TextGridPlace(const services::Vga& vga,
                                                      int terminal_columns, int terminal_rows);

// Shows the graphics modes through libchafa: real pixels (sixel, kitty) where
// the terminal speaks them, Unicode block symbols elsewhere.
class GraphicsView {
 public:
  // The output kind is detected from the environment (chafa's terminal
  // database).
  explicit GraphicsView(ColourDepth depth);
  GraphicsView(ColourDepth depth, PixelOutput output);
  ~GraphicsView();
  GraphicsView(const GraphicsView&) = delete;
  GraphicsView& operator=(const GraphicsView&) = delete;

  PixelOutput output() const { return output_; }
  // How many sixel colour registers the terminal said it has.
  void set_colour_registers(int registers) { colour_registers_ = registers; }

  // Draws the screen's framebuffer into frame (already of the terminal's
  // size), scaled to fit and centred. With symbols, the text printed into
  // the picture and not drawn over since shows as characters.
  void Compose(const services::Screen& screen, int cell_width, int cell_height, Frame& frame);

 private:
  struct Chafa;
  void ComposePixels(const services::Vga& vga, int cell_width, int cell_height, Frame& frame);
  void ComposeTextLayer(const services::Vga& vga, const ImagePlace& grid, Frame& frame) const;
  ColourDepth depth_;
  PixelOutput output_;
  Chafa* chafa_;
  // Sixel terminals without an answer are taken to have the VGA's 256.
  int colour_registers_ = 256;
  // The last picture sent as sixels, to tell which strips changed.
  IndexedImage shown_image_;
  int shown_place_ = 0;
  std::size_t shown_hash_ = 0;
};

}  // namespace terminal
