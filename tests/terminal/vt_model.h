#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/terminal/colours.h"
#include "frontend/terminal/frame_writer.h"

namespace terminal_test {

// A small model of an xterm-like terminal that understands exactly what the
// frame writer may send (CUP, SGR, DECSTBM, LF, ED 2, DECTCEM, UTF-8 text)
// and records anything else as an error, so tests can check that the bytes
// sent really produce the intended screen.
class VtModel {
 public:
  VtModel(int width, int height, terminal::ColourDepth depth);

  void Feed(std::string_view bytes);

  const terminal::TermCell& at(int row, int column) const { return cells_[row * width_ + column]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  // Everything the model did not understand; empty when all was known.
  const std::vector<std::string>& errors() const { return errors_; }
  // Where the frame and the model differ (cells and cursor), as text.
  [[nodiscard]] std::string Differences(const terminal::Frame& frame) const;

 private:
  void Csi(std::string_view params, char final_byte);
  void Sgr(std::string_view params);
  void Put(char32_t glyph);
  void LineFeed();

  int width_;
  int height_;
  terminal::ColourDepth depth_;  // colours past it are errors: the terminal cannot show them
  std::vector<terminal::TermCell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  int top_ = 0;
  int bottom_;
  bool cursor_visible_ = true;
  bool bold_ = false;
  terminal::Style style_;
  std::vector<std::string> errors_;
  std::string partial_;  // an escape or UTF-8 sequence cut between feeds
};

}  // namespace terminal_test
