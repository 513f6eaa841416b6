/*
 * Keeps a grid of text cells with a cursor and, in graphics modes, draws each printed glyph into
 * the VGA frame too. Print hands bytes to PutChar, which wraps through NewLine, which may Scroll.
 * Operations that read or change the cells first settle a deferred paint, which would otherwise
 * land on top of newer output.
 */
#include "services/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "services/basic_number.h"

namespace services {

Screen::Screen() {
  Cls();
}

void Screen::Touch() {
  ++generation_;
  if (change_hook_) change_hook_();
}

// Cleared before painting, or the Settle inside those operations would come back here without end.
void Screen::PaintDeferred() {
  DeferredPaint* paint = deferred_;
  deferred_ = nullptr;  // the paint draws through the ordinary operations
  paint->Paint(*this);
}

std::uint8_t Screen::attribute() const {
  Settled();
  // Foreground 20 on background 1 gives 0x80 | 0x10 | 4 = 0x94.
  const int blink = (foreground_ & 16) ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background_ & 7) << 4) | (foreground_ & 15));
}

void Screen::Print(std::string_view text, bool newline) {
  Settle();
  if (print_hook_) print_hook_(text, newline);
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 13) {
      NewLine();
    } else {
      PutChar(byte);
    }
  }
  if (newline) NewLine();
  Touch();
}

void Screen::PutChar(std::uint8_t ch) {
  // A character in the last column leaves the cursor there and only notes the wrap. Filling the
  // bottom row thus does not scroll until more text comes, and a line end after a full row moves
  // down once, not twice.
  if (pending_wrap_) NewLine();
  cells_[row_ - 1][column_ - 1] = Cell{ch, attribute()};
  DrawCellGlyph(row_, column_);
  if (column_ >= columns_) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void Screen::NewLine() {
  Settle();
  pending_wrap_ = false;
  column_ = 1;
  if (row_ >= rows_) {
    Scroll();
  } else {
    ++row_;
  }
}

void Screen::Scroll() {
  // The hook must run before the rows move up, which overwrites row 1.
  if (scroll_hook_) scroll_hook_(RowText(1));
  for (int r = 1; r < rows_; ++r) cells_[r - 1] = cells_[r];
  const Cell blank{' ', static_cast<std::uint8_t>((background_ & 7) << 4 | (foreground_ & 15))};
  cells_[rows_ - 1].fill(blank);
  if (vga_.mode() != VideoMode::kText) vga_.ScrollText(rows_, background_ & 7);
}

void Screen::NextZone() {
  Settle();
  if (pending_wrap_) NewLine();
  // Column 14 goes to 15 and column 15 to 29. On 80 columns, column 57 gives 71, whose zone would
  // end at 84, so a new line starts instead.
  const int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (next + kZoneWidth - 1 > columns_) {
    NewLine();
  } else {
    column_ = next;
  }
  Touch();
}

void Screen::PrintNumber(double value) {
  Print(BasicNumberText(value));
}

void Screen::PrintFixed(double value, int width) {
  Settle();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.2f", width, value);
  std::string text = buffer;
  // The width is only a minimum to snprintf: 123.456 in width 5 becomes "123.46", too long, and
  // prints as "%123.46".
  if (static_cast<int>(text.size()) > width) text = "%" + text;
  Print(text);
}

void Screen::Cls() {
  Settle();
  const Cell blank{' ', static_cast<std::uint8_t>((background_ & 7) << 4 | (foreground_ & 15))};
  for (auto& line : cells_) line.fill(blank);
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
  if (vga_.mode() != VideoMode::kText) vga_.Clear(0);
  Touch();
}

void Screen::Locate(int row, int column) {
  Settle();
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, columns_);
  pending_wrap_ = false;
  Touch();
}

void Screen::Color(int foreground, int background) {
  Settle();
  foreground_ = foreground & 255;
  background_ = background & 7;
}

void Screen::SetForeground(int foreground) {
  Settle();
  foreground_ = foreground & 255;
}

int Screen::CharAt(int row, int column) const {
  Settled();
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return 0;
  return cells_[row - 1][column - 1].ch;
}

std::string Screen::RowText(int row) const {
  Settled();
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int c = 0; c < columns_; ++c) text.push_back(static_cast<char>(cells_[row - 1][c].ch));
  return text;
}

void Screen::SetTextGeometry(int columns, int rows) {
  Settle();
  // The clamps keep every row and column inside the fixed cell array; Cls then brings the cursor
  // back inside a smaller grid.
  columns_ = std::clamp(columns, 1, kMaxColumns);
  rows_ = std::clamp(rows, 1, kMaxRows);
  Cls();
}

void Screen::DrawCellGlyph(int row, int column) {
  if (vga_.mode() == VideoMode::kText) return;
  const Cell& cell = cells_[row - 1][column - 1];
  // Mode 13h draws text in any of its 256 colours; the other modes in 16.
  const int colours = vga_.mode() == VideoMode::kVga13 ? 255 : 15;
  vga_.DrawGlyph(row, column, cell.ch, static_cast<std::uint8_t>(foreground_ & colours),
                 static_cast<std::uint8_t>(background_ & 7));
}

}  // namespace services
