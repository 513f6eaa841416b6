#pragma once

// Drawing the editor: the title bar with the file name and the status, the
// 24 text rows, the blinking cursor cell, the dialog boxes and the File menu.

#include <array>
#include <string>
#include <string_view>

#include "editor/editor_state.h"

namespace core {
class System;
}

namespace editor {

// Code page 437 single-line box characters.
inline constexpr char kBoxTopLeft = '\xDA';      // ┌
inline constexpr char kBoxTopRight = '\xBF';     // ┐
inline constexpr char kBoxBottomLeft = '\xC0';   // └
inline constexpr char kBoxBottomRight = '\xD9';  // ┘
inline constexpr char kBoxHorizontal = '\xC4';   // ─
inline constexpr char kBoxVertical = '\xB3';     // │
inline constexpr char kBoxTeeLeft = '\xC3';      // ├
inline constexpr char kBoxTeeRight = '\xB4';     // ┤

// Where the title bar shows what.
inline constexpr int kTitleHotColumn = 3;    // "F"
inline constexpr int kTitleRestColumn = 4;   // "ile"
inline constexpr int kTitleCentre = 40;      // the file name is centred here
inline constexpr int kLineCountColumn = 60;  // LastLine + 1
inline constexpr int kPositionColumn = 65;   // current line and column

// One line of a dialog: its text and how many blanks come before it inside
// the left border.
struct DialogLine {
  int indent = 1;
  std::string_view text;
};

// A single-line box in the bar colour over the text.
struct Dialog {
  int top_row;
  int column;
  int width;
  int line_count;
  std::array<DialogLine, 2> lines;
};

// The editor's dialogs, as it draws them.
inline constexpr Dialog kSaveQuestion{10, 24, 35, 1, {{{1, "File not saved, save now? [Y/N]"}}}};
inline constexpr Dialog kSaveName{
    10, 2, 62, 2, {{{1, "Save:"}, {3, "Press enter without typing a filename to discard."}}}};
inline constexpr Dialog kLoadName{10, 2, 62, 1, {{{1, "Load:"}}}};
inline constexpr Dialog kPathNotFound{10, 30, 19, 1, {{{1, "Path not found."}}}};
inline constexpr Dialog kOverwriteQuestion{10, 27, 32, 1, {{{1, "File exist. Overwrite? [Y/N]"}}}};
inline constexpr Dialog kSaving{10, 35, 13, 1, {{{1, "Saving..."}}}};
inline constexpr Dialog kCreatingNew{10, 33, 16, 1, {{{1, "Creating new"}}}};
inline constexpr Dialog kClosing{10, 35, 14, 1, {{{1, "Closing..."}}}};
// A file with more lines than the buffer holds is not opened: saved back, it
// would lose its end.
inline constexpr Dialog kFileTooLong{10, 27, 26, 1, {{{1, "File too long to edit."}}}};

// The save and load dialogs read the file name here.
inline constexpr int kNameInputRow = 11;
inline constexpr int kNameInputColumn = 9;

// The column where the title "< path >" starts: 40 - length / 2, halves
// rounded to even, kept on the screen.
[[nodiscard]] int TitleColumn(std::size_t path_length);
// A status number: a blank, the digits, a blank.
[[nodiscard]] std::string StatusNumber(std::int64_t value);

void DrawTitle(core::System& sys, const EditorState& state);
void DrawText(core::System& sys, const EditorState& state);
void DrawStatus(core::System& sys, const EditorState& state);
// Title, text rows and status.
void DrawEditor(core::System& sys, const EditorState& state);
// The cell under the cursor, showing the character already there, in the
// cursor colour when on and in the text colour when off.
void DrawCursorCell(core::System& sys, const EditorState& state, bool on);
void DrawDialog(core::System& sys, const Dialog& dialog);
// The open File menu over the text, with the title drawn as selected.
void DrawMenu(core::System& sys, const EditorState& state);

}  // namespace editor
