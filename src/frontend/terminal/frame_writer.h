#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/terminal/colours.h"

namespace terminal {

// One terminal cell: a glyph and how it is drawn.
struct TermCell {
  char32_t glyph = U' ';
  Style style;
  bool operator==(const TermCell&) const = default;
};

// What the terminal is to show: a grid of the terminal's size, the cursor, and
// optionally an image (sixel or kitty graphics) over the cells.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<TermCell> cells;  // row by row
  // Rows [0, scroll_rows) hold console text that scrolls as a whole; the
  // writer may move them with the terminal's own scrolling.
  int scroll_rows = 0;
  bool cursor_visible = false;
  int cursor_row = 0;  // 0-based
  int cursor_column = 0;
  std::string image;  // the image's bytes, drawn with its top left at:
  int image_row = 0;
  int image_column = 0;
  std::string image_erase;  // bytes that remove an image this kind leaves behind
  // The bytes that turn the image whose std::hash is image_update_base into
  // this one (only what changed); empty when there is no such shortcut.
  std::string image_update;
  std::size_t image_update_base = 0;

  // Blank cells of the terminal's default colours.
  void Reset(int new_width, int new_height);
  TermCell& at(int row, int column) {
    return cells[static_cast<std::size_t>(row) * width + column];
  }
  const TermCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row) * width + column];
  }
};

// Our own display adapter: remembers what the terminal shows and sends only
// the cells that differ, as cursor moves, SGR colours and UTF-8 glyphs.
class FrameWriter {
 public:
  explicit FrameWriter(ColourDepth depth) : depth_(depth) {}

  // Appends to out the bytes that turn what the terminal shows into frame.
  void Write(const Frame& frame, std::string& out);
  // The terminal's contents are unknown (first frame, resize, after an exec
  // that failed): the next Write clears and draws everything.
  void Invalidate() {
    valid_ = false;
    cursor_shown_.reset();
  }

  ColourDepth depth() const { return depth_; }

 private:
  void MoveTo(int row, int column, std::string& out);
  void SetStyle(const Style& style, std::string& out);
  void ScrollText(const Frame& frame, std::string& out);
  bool RowsEqual(const Frame& frame, int frame_row, int shown_row) const;

  ColourDepth depth_;
  bool valid_ = false;
  Frame shown_;
  // Where the terminal's cursor is and which style it draws with; unknown
  // after anything whose effect on them we do not track.
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  std::optional<Style> style_;
  std::optional<bool> cursor_shown_;
};

}  // namespace terminal
