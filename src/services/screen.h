#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/vga.h"

namespace services {

class Screen;

// Drawing put off until the screen is next read or changed. A caller that
// would draw something the next drawing may well cover hands it over
// instead; the screen paints it first thing when anyone looks at or writes to
// it, so nothing can tell the difference. Whoever defers a paint keeps it
// alive until it is painted (Settle) or replaced.
class DeferredPaint {
 public:
  virtual ~DeferredPaint() = default;
  virtual void Paint(Screen& screen) = 0;
};

// One text cell: a code page 437 byte and a VGA attribute
// (bit 7 blink, bits 4-6 background, bits 0-3 foreground).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The screen as a model of the VGA adapter: a text buffer with a cursor and
// colours, printed to as the BASIC console does, and the graphics state of
// the VGA (framebuffer, palette) for the graphics modes. Front ends only read
// it.
class Screen {
 public:
  static constexpr int kMaxColumns = 80;
  static constexpr int kMaxRows = 30;
  static constexpr int kZoneWidth = 14;

  Screen();

  // --- printing ------------------------------------------------------------
  // Prints text at the cursor; a byte 13 ends the line. With newline the line
  // is ended afterwards.
  void Print(std::string_view text, bool newline = false);
  void PrintLine(std::string_view text) { Print(text, true); }
  void NewLine();
  // Moves to the start of the next 14-column print zone (a comma in a print
  // list).
  void NextZone();
  // A number as a print item: a blank or "-", the digits, one blank.
  void PrintNumber(double value);
  // Right-aligned with two decimals in a field of width (PRINT USING "##.##").
  void PrintFixed(double value, int width);
  void Cls();

  // --- cursor and colours (1-based, as LOCATE and COLOR) -------------------
  int row() const {
    Settled();
    return row_;
  }
  int column() const {
    Settled();
    return column_;
  }
  void Locate(int row, int column);
  // foreground 0-15 (16-31 blink; up to 255 in mode 13h), background 0-7.
  void Color(int foreground, int background);
  void SetForeground(int foreground);
  int foreground() const {
    Settled();
    return foreground_;
  }
  int background() const {
    Settled();
    return background_;
  }
  std::uint8_t attribute() const;
  bool cursor_visible() const {
    Settled();
    return cursor_visible_;
  }
  void set_cursor_visible(bool visible) {
    Settle();
    cursor_visible_ = visible;
  }

  // The character code at a cell (SCREEN(row, column)); 0 outside the screen.
  int CharAt(int row, int column) const;
  const Cell& cell(int row, int column) const {
    Settled();
    return cells_[row - 1][column - 1];
  }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // The text of a row, trailing blanks kept (for tests and transcripts).
  std::string RowText(int row) const;

  // --- graphics ------------------------------------------------------------
  Vga& vga() {
    Settle();
    return vga_;
  }
  const Vga& vga() const {
    Settled();
    return vga_;
  }
  // The text geometry of the current mode (80 x 25 in text mode).
  void SetTextGeometry(int columns, int rows);

  // --- deferred painting ----------------------------------------------------
  // Owes the screen paint: it counts as a change now and is painted before
  // the screen is next read or written. A paint still owed is replaced, so a
  // caller defers only what begins by covering everything an earlier one drew
  // (a clear screen). Painting never changes the geometry or the video mode,
  // which are read without it.
  void Defer(DeferredPaint& paint) {
    deferred_ = &paint;
    ++generation_;
  }
  // Paints what is owed now.
  void Settle() {
    if (deferred_) PaintDeferred();
  }
  bool settled() const { return deferred_ == nullptr; }
  // The video mode, without painting what is owed.
  VideoMode video_mode() const { return vga_.mode(); }

  // --- hooks for front ends -------------------------------------------------
  // Called after every change, so a front end can present at its own rate.
  void set_change_hook(std::function<void()> hook) { change_hook_ = std::move(hook); }
  // Called with each text row as it scrolls off the top.
  void set_scroll_hook(std::function<void(std::string_view)> hook) {
    scroll_hook_ = std::move(hook);
  }
  // Called with the text of every Print and whether it ended the line, before
  // it is shown: a host tool keeps from it what a program wrote.
  void set_print_hook(std::function<void(std::string_view, bool newline)> hook) {
    print_hook_ = std::move(hook);
  }
  // Grows by one on every change of cells, cursor or graphics.
  std::uint64_t generation() const { return generation_; }
  void Touch();

 private:
  void PutChar(std::uint8_t ch);
  void PaintDeferred();
  // Reading a screen that owes paint shows the paint: as seen from outside
  // it is already there.
  void Settled() const {
    if (deferred_) const_cast<Screen*>(this)->PaintDeferred();
  }
  void Scroll();
  void DrawCellGlyph(int row, int column);

  std::array<std::array<Cell, kMaxColumns>, kMaxRows> cells_{};
  int columns_ = 80;
  int rows_ = 25;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  int foreground_ = 7;
  int background_ = 0;
  bool cursor_visible_ = true;
  Vga vga_;
  std::uint64_t generation_ = 0;
  DeferredPaint* deferred_ = nullptr;
  std::function<void()> change_hook_;
  std::function<void(std::string_view)> scroll_hook_;
  std::function<void(std::string_view, bool)> print_hook_;
};

}  // namespace services
