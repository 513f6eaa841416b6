#include "frontend/terminal/frame_writer.h"

#include <algorithm>

#include "frontend/terminal/cp437.h"

namespace terminal {

namespace {
constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
// A cursor move costs six bytes or more; a few unchanged cells in the style
// in force cost less written again.
constexpr int kLongestRewrite = 3;
}  // namespace

void Frame::Reset(int new_width, int new_height) {
  width = std::max(0, new_width);
  height = std::max(0, new_height);
  cells.assign(static_cast<std::size_t>(width) * height, TermCell{});
  scroll_rows = 0;
  cursor_visible = false;
  cursor_row = cursor_column = 0;
  image.clear();
  image_erase.clear();
  image_update.clear();
  image_update_base = 0;
  image_row = image_column = 0;
}

void FrameWriter::MoveTo(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += kCsi;
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

void FrameWriter::SetStyle(const Style& style, std::string& out) {
  if (style_ && *style_ == style) return;
  // Every change starts from a reset so that no bold or blink lingers.
  out += kCsi;
  out += '0';
  AppendColourParameters(style.fg, true, depth_, out);
  AppendColourParameters(style.bg, false, depth_, out);
  if (style.blink) out += ";5";
  out += 'm';
  style_ = style;
}

bool FrameWriter::RowsEqual(const Frame& frame, int frame_row, int shown_row) const {
  const auto* a = &frame.cells[static_cast<std::size_t>(frame_row) * frame.width];
  const auto* b = &shown_.cells[static_cast<std::size_t>(shown_row) * shown_.width];
  return std::equal(a, a + frame.width, b);
}

// Console output mostly scrolls: when the text rows are the shown ones moved
// up, the terminal moves them itself and only the new rows are sent.
void FrameWriter::ScrollText(const Frame& frame, std::string& out) {
  const int rows = frame.scroll_rows;
  if (rows < 2 || shown_.scroll_rows != rows || !frame.image.empty() || !shown_.image.empty())
    return;
  int changed = 0;
  for (int r = 0; r < rows; ++r) changed += RowsEqual(frame, r, r) ? 0 : 1;
  if (changed < 2) return;
  for (int shift = 1; shift < std::min(rows, changed); ++shift) {
    bool moved = true;
    for (int r = 0; r + shift < rows && moved; ++r) moved = RowsEqual(frame, r, r + shift);
    if (!moved) continue;
    // A reset style first, so the rows the terminal brings in are blanks of
    // the default colours, as the shadow then records them.
    SetStyle(Style{}, out);
    out += kCsi;
    out += "1;" + std::to_string(rows) + "r";
    out += kCsi;
    out += std::to_string(rows) + ";1H";
    out.append(static_cast<std::size_t>(shift), '\n');
    out += kCsi;
    out += 'r';
    cursor_row_ = cursor_column_ = -1;
    const auto row_cells = static_cast<std::ptrdiff_t>(shown_.width);
    std::move(shown_.cells.begin() + shift * row_cells, shown_.cells.begin() + rows * row_cells,
              shown_.cells.begin());
    std::fill(shown_.cells.begin() + (rows - shift) * row_cells,
              shown_.cells.begin() + rows * row_cells, TermCell{});
    return;
  }
}

void FrameWriter::Write(const Frame& frame, std::string& out) {
  const bool image_changed = frame.image != shown_.image;
  bool full = !valid_ || frame.width != shown_.width || frame.height != shown_.height;
  // A cursor to hide goes first: xterm draws its cursor where an image is
  // about to start and, taking it away after, repaints that cell over the
  // image's pixels.
  if (!frame.cursor_visible && cursor_shown_ != false) {
    out += kHideCursor;
    cursor_shown_ = false;
  }
  if (image_changed && !shown_.image.empty() && frame.image.empty()) {
    // Image pixels stay on the screen until something is drawn over them; a
    // new image replaces the old one in place.
    out += shown_.image_erase;
    full = true;
  }
  if (full) {
    out += kClearScreen;
    style_ = Style{};
    cursor_row_ = cursor_column_ = -1;
    shown_.Reset(frame.width, frame.height);
    shown_.scroll_rows = frame.scroll_rows;
    valid_ = true;
  } else {
    ScrollText(frame, out);
  }

  for (int r = 0; r < frame.height; ++r) {
    for (int c = 0; c < frame.width; ++c) {
      const TermCell& cell = frame.at(r, c);
      TermCell& shown = shown_.at(r, c);
      if (cell == shown) continue;
      if (r == cursor_row_ && cursor_column_ < c && c - cursor_column_ <= kLongestRewrite &&
          style_) {
        bool same_style = true;
        for (int k = cursor_column_; k < c && same_style; ++k)
          same_style = shown_.at(r, k).style == *style_;
        if (same_style) {
          for (int k = cursor_column_; k < c; ++k) AppendUtf8(shown_.at(r, k).glyph, out);
          cursor_column_ = c;
        }
      }
      MoveTo(r, c, out);
      SetStyle(cell.style, out);
      AppendUtf8(cell.glyph, out);
      shown = cell;
      // In the last column the terminal holds the cursor there, waiting to wrap.
      if (++cursor_column_ >= frame.width) cursor_row_ = cursor_column_ = -1;
    }
  }

  if (!frame.image.empty() && (image_changed || full)) {
    MoveTo(frame.image_row, frame.image_column, out);
    const bool update = !full && !shown_.image.empty() && !frame.image_update.empty() &&
                        frame.image_update_base == std::hash<std::string>{}(shown_.image);
    out += update ? frame.image_update : frame.image;
    cursor_row_ = cursor_column_ = -1;
    style_.reset();
  }
  shown_.image = frame.image;
  shown_.image_erase = frame.image_erase;
  shown_.scroll_rows = frame.scroll_rows;

  if (frame.cursor_visible) {
    MoveTo(frame.cursor_row, frame.cursor_column, out);
    if (cursor_shown_ != true) out += kShowCursor;
    cursor_shown_ = true;
  }
}

}  // namespace terminal
