/*
 * Paints the editor as coloured strings at fixed rows and columns. A full redraw goes title, text,
 * status, and the status must follow the title because painting the title blanks the row they
 * share. Dialogs and the menu go over what is there and save nothing beneath them, so the text has
 * to be drawn again to remove them. Text rows come from the edit buffer, but the cursor cell takes
 * its character from the screen.
 */
#include "editor/editor_screen.h"

#include <algorithm>
#include <cmath>

#include "core/system.h"
#include "services/basic_number.h"

namespace editor {

namespace {

// The File menu: a box at columns 2-15 from row 2 down, one entry per row.
// Items show their hot letter in the hot colour at its column; the greyed
// entries have no key.
enum class MenuRowKind { kTop, kItem, kSeparator, kGreyed, kBottom };

struct MenuRow {
  MenuRowKind kind;
  std::string_view text = {};
  char hot = 0;
  int hot_column = 0;
};

constexpr int kMenuTopRow = 2;
constexpr int kMenuColumn = 2;
constexpr int kMenuWidth = 14;
constexpr int kMenuGreyedColumn = 4;
constexpr int kMenuTitleColumn = 2;

// Item texts leave a blank for the hot letter. They start at column 3, right of the border, so the
// gap before the "s" of " Save  s..." falls on column 9, where the "A" goes.
constexpr std::array<MenuRow, 12> kMenuRows = {{
    {MenuRowKind::kTop},
    {MenuRowKind::kItem, "  ew", 'N', 4},
    {MenuRowKind::kSeparator},
    {MenuRowKind::kItem, "  pen...", 'O', 4},
    {MenuRowKind::kItem, "  ave", 'S', 4},
    {MenuRowKind::kItem, " Save  s...", 'A', 9},
    {MenuRowKind::kSeparator},
    {MenuRowKind::kGreyed, "Compile..."},
    {MenuRowKind::kGreyed, "Help..."},
    {MenuRowKind::kSeparator},
    {MenuRowKind::kItem, "  uit", 'Q', 4},
    {MenuRowKind::kBottom},
}};

void SetColour(core::System& sys, Colour colour) {
  sys.screen().Color(colour.foreground, colour.background);
}

void PrintAt(core::System& sys, int row, int column, std::string_view text) {
  sys.screen().Locate(row, column);
  sys.screen().Print(text);
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// One row of a box: the corner or tee characters at both ends.
std::string BoxRule(int width, char left, char right) {
  // The width must be at least 2, as a negative difference would become a huge length in the cast.
  return left + std::string(static_cast<std::size_t>(width - 2), kBoxHorizontal) + right;
}

// Longer text is cut and shorter text padded, which keeps the right border in line with the
// corners.
std::string BoxLine(int width, std::string_view inner) {
  std::string text(inner.substr(0, static_cast<std::size_t>(width - 2)));
  return kBoxVertical + Padded(std::move(text), static_cast<std::size_t>(width - 2)) + kBoxVertical;
}

}  // namespace

// Only the path's length counts, not the brackets: length 5 gives 37.5 and so column 38, length 7
// gives 36.5 and so column 36.
int TitleColumn(std::size_t path_length) {
  // nearbyint rounds halves to even in the default rounding mode.
  const double column = std::nearbyint(kTitleCentre - static_cast<double>(path_length) / 2.0);
  // A path of 79 characters gives 0.5, which rounds to 0 and is raised to column 1.
  return static_cast<int>(std::max(1.0, column));
}

std::string StatusNumber(std::int64_t value) {
  return services::BasicNumberText(static_cast<double>(value), false);
}

void DrawTitle(core::System& sys, const EditorState& state) {
  SetColour(sys, kBarColour);
  PrintAt(sys, kTitleRow, 1, std::string(kScreenColumns, ' '));
  PrintAt(sys, kTitleRow, kTitleRestColumn, "ile");
  SetColour(sys, kHotColour);
  PrintAt(sys, kTitleRow, kTitleHotColumn, "F");
  SetColour(sys, kBarColour);
  if (state.path.empty()) return;
  const int column = TitleColumn(state.path.size());
  // A name too long for the bar is cut at its end rather than spilling into
  // the text.
  const std::string title = "< " + state.path + " >";
  // A title starting at column 38 has room for 43 characters, up to column 80.
  PrintAt(sys, kTitleRow, column,
          std::string_view(title).substr(0, static_cast<std::size_t>(kScreenColumns - column + 1)));
}

void DrawText(core::System& sys, const EditorState& state) {
  SetColour(sys, kTextColour);
  std::vector<std::string> lines = GetLines(sys, state.TopLine, kTextRows);
  for (int i = 0; i < kTextRows; ++i) {
    std::string& line = lines[static_cast<std::size_t>(i)];
    // Filling the row to 80 columns wipes whatever a box or a longer line left there.
    line.resize(kScreenColumns, ' ');
    PrintAt(sys, kFirstTextRow + i, 1, line);
  }
}

void DrawStatus(core::System& sys, const EditorState& state) {
  SetColour(sys, kBarColour);
  // The blanks wipe the digits of a longer earlier number. Even after a single digit they run past
  // column 65, so the position has to be printed after the count.
  PrintAt(sys, kTitleRow, kLineCountColumn, StatusNumber(state.LastLine + 1) + "     ");
  const std::int64_t line = static_cast<std::int64_t>(state.TopLine) + state.CursorRow - 1;
  PrintAt(sys, kTitleRow, kPositionColumn,
          StatusNumber(line) + StatusNumber(state.CursorCol) + "   ");
}

void DrawEditor(core::System& sys, const EditorState& state) {
  DrawTitle(sys, state);
  DrawText(sys, state);
  DrawStatus(sys, state);
}

// Switch the cell off before the cursor moves, or the old cell keeps the cursor colour until its
// row is redrawn.
void DrawCursorCell(core::System& sys, const EditorState& state, bool on) {
  auto& screen = sys.screen();
  const char shown = static_cast<char>(screen.CharAt(state.CursorRow, state.CursorCol));
  SetColour(sys, on ? kCursorColour : kTextColour);
  PrintAt(sys, state.CursorRow, state.CursorCol, std::string_view(&shown, 1));
}

// The box takes line_count + 2 rows: one line from row 10 covers rows 10 to 12.
void DrawDialog(core::System& sys, const Dialog& dialog) {
  SetColour(sys, kBarColour);
  int row = dialog.top_row;
  PrintAt(sys, row++, dialog.column, BoxRule(dialog.width, kBoxTopLeft, kBoxTopRight));
  for (int i = 0; i < dialog.line_count; ++i) {
    const DialogLine& line = dialog.lines[static_cast<std::size_t>(i)];
    const std::string inner =
        std::string(static_cast<std::size_t>(line.indent), ' ') + std::string(line.text);
    PrintAt(sys, row++, dialog.column, BoxLine(dialog.width, inner));
  }
  PrintAt(sys, row, dialog.column, BoxRule(dialog.width, kBoxBottomLeft, kBoxBottomRight));
}

void DrawMenu(core::System& sys, const EditorState& state) {
  DrawTitle(sys, state);
  DrawStatus(sys, state);
  SetColour(sys, kMenuTitleColour);
  PrintAt(sys, kTitleRow, kMenuTitleColumn, " F");
  SetColour(sys, kMenuTitleRest);
  PrintAt(sys, kTitleRow, kTitleRestColumn, "ile ");

  int row = kMenuTopRow;
  for (const MenuRow& entry : kMenuRows) {
    // Set anew for each row, because items and greyed entries leave another colour behind.
    SetColour(sys, kBarColour);
    switch (entry.kind) {
      case MenuRowKind::kTop:
        PrintAt(sys, row, kMenuColumn, BoxRule(kMenuWidth, kBoxTopLeft, kBoxTopRight));
        break;
      case MenuRowKind::kBottom:
        PrintAt(sys, row, kMenuColumn, BoxRule(kMenuWidth, kBoxBottomLeft, kBoxBottomRight));
        break;
      case MenuRowKind::kSeparator:
        PrintAt(sys, row, kMenuColumn, BoxRule(kMenuWidth, kBoxTeeLeft, kBoxTeeRight));
        break;
      case MenuRowKind::kItem:
        PrintAt(sys, row, kMenuColumn, BoxLine(kMenuWidth, entry.text));
        SetColour(sys, kHotColour);
        PrintAt(sys, row, entry.hot_column, std::string_view(&entry.hot, 1));
        break;
      case MenuRowKind::kGreyed:
        // The empty line goes first so that the borders keep the bar colour and only the words are
        // grey.
        PrintAt(sys, row, kMenuColumn, BoxLine(kMenuWidth, ""));
        SetColour(sys, kGreyedColour);
        PrintAt(sys, row, kMenuGreyedColumn, entry.text);
        break;
    }
    ++row;
  }
}

}  // namespace editor
