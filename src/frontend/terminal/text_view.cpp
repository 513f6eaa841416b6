/*
 * Fills a frame cell by cell, either with the part of a text screen that fits from the top left
 * corner or with a centred notice of the needed and present sizes, clipping to the frame before it
 * writes.
 */
#include "frontend/terminal/text_view.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "frontend/terminal/cp437.h"

namespace terminal {

void ComposeText(const services::Screen& screen, ColourDepth depth, Frame& frame) {
  const int rows = std::min(screen.rows(), frame.height);
  const int columns = std::min(screen.columns(), frame.width);
  // Attributes repeat across a screen: map each once.
  std::array<Style, 256> styles;
  std::array<bool, 256> mapped{};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The screen counts rows and columns from 1, the frame from 0.
      const services::Cell& cell = screen.cell(r + 1, c + 1);
      if (!mapped[cell.attr]) {
        styles[cell.attr] = AttributeStyle(cell.attr, depth);
        mapped[cell.attr] = true;
      }
      frame.at(r, c) = TermCell{kCp437Glyphs[cell.ch], styles[cell.attr]};
    }
  }
  frame.scroll_rows = rows;
  // A cursor in the part cut off is hidden, because its position would lie outside the composed
  // cells.
  frame.cursor_visible =
      screen.cursor_visible() && screen.row() <= rows && screen.column() <= columns;
  frame.cursor_row = screen.row() - 1;
  frame.cursor_column = screen.column() - 1;
}

void ComposeTooSmall(int needed_columns, int needed_rows, Frame& frame) {
  const std::vector<std::string> lines = {
      "The terminal is too small.",
      "Halvo needs " + std::to_string(needed_columns) + " x " + std::to_string(needed_rows) + ";",
      "this one is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + ".",
      "Enlarge it to go on.",
  };
  const int shown = std::min(static_cast<int>(lines.size()), frame.height);
  // With 24 rows the four lines start at row 10; with 3 rows the last line is dropped and the rest
  // start at row 0.
  const int top = (frame.height - shown) / 2;
  for (int i = 0; i < shown; ++i) {
    const std::string& line = lines[i];
    const int length = std::min(static_cast<int>(line.size()), frame.width);
    const int left = (frame.width - length) / 2;
    for (int k = 0; k < length; ++k)
      frame.at(top + i, left + k).glyph = static_cast<unsigned char>(line[k]);
  }
  frame.cursor_visible = false;
}

}  // namespace terminal
