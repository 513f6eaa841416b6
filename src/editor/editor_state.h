#pragma once

// What one run of the full-screen editor knows: where the cursor and the
// window stand, how far the text reaches and whether it was saved, and the
// geometry and colours of its screen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arrays/array_files.h"

namespace core {
class System;
}

namespace editor {

// The 80 x 25 text screen: the title bar on row 1, the text on rows 2-25.
inline constexpr int kTitleRow = 1;
inline constexpr int kFirstTextRow = 2;
inline constexpr int kLastTextRow = 25;
inline constexpr int kTextRows = kLastTextRow - kFirstTextRow + 1;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// A line holds at most 80 characters; typing past column 78 carries the
// cursor to the next row.
inline constexpr int kLineLength = 80;
inline constexpr int kWrapColumn = 78;

// The window never starts below line 131050, so line 131073 is the lowest the
// cursor reaches.
inline constexpr std::int32_t kTopLineLimit = 131050;
inline constexpr std::int32_t kLowestLine = kTopLineLimit + kTextRows - 1;
static_assert(kLowestLine == 131073);
static_assert(kLowestLine < arrays::kEditBufferCount, "every reachable line has a slot");

// PgUp and PgDn move the window this many lines; Ctrl+End puts the cursor on
// this row.
inline constexpr int kPageLines = 23;
inline constexpr int kBottomJumpRow = 12;

// The cursor cell changes between its two looks this often (seconds of the
// time-of-day clock); between polls that found no key the editor sleeps.
inline constexpr double kBlinkSeconds = 0.15;
inline constexpr double kIdleSleepSeconds = 0.01;

// Colours of the editor's screen, foreground on background.
struct Colour {
  int foreground;
  int background;
};
inline constexpr Colour kBarColour{0, 7};        // title bar, dialogs, menu box
inline constexpr Colour kHotColour{15, 7};       // the "F" of the title, hot letters
inline constexpr Colour kTextColour{7, 1};       // the text and the cursor when off
inline constexpr Colour kCursorColour{0, 7};     // the cursor when on
inline constexpr Colour kMenuTitleColour{7, 0};  // " F" of the open menu's title
inline constexpr Colour kMenuTitleRest{8, 0};    // "ile " of the open menu's title
inline constexpr Colour kGreyedColour{8, 7};     // menu items that do nothing
inline constexpr Colour kShellColour{7, 0};      // left behind for the prompt

// The editor's state; every start of EditFile begins from these values.
struct EditorState {
  std::string path;               // the virtual path being edited; empty when untitled
  std::int32_t TopLine = 0;       // buffer line shown on row 2
  int CursorRow = kFirstTextRow;  // 2-25
  int CursorCol = 1;              // 1-80
  std::int32_t LastLine = 0;      // the last line of the text
  bool Modified = false;          // changed since the last save, New or Open
  bool NameKnown = false;         // path was loaded or saved by this run
  bool started_with_file = false;

  // The buffer line under the cursor.
  [[nodiscard]] std::int32_t CursorLine() const { return TopLine + CursorRow - kFirstTextRow; }
};

// Line i of the text is slot i of the edit buffer; what the buffer refuses
// (a line longer than 80 characters) is dropped silently.
[[nodiscard]] std::string GetLine(core::System& sys, std::int32_t index);
void PutLine(core::System& sys, std::int32_t index, std::string_view text);
// Runs of lines in one access of the buffer each: count lines from first;
// lines from first on; count lines moved so that line to + k takes the text
// line from + k had.
[[nodiscard]] std::vector<std::string> GetLines(core::System& sys, std::int32_t first,
                                                std::int32_t count);
void PutLines(core::System& sys, std::int32_t first, const std::vector<std::string>& lines);
void MoveLines(core::System& sys, std::int32_t from, std::int32_t to, std::int32_t count);
// True when the edit buffer's host file is there: the boot may have failed to
// make it, and then the editor shows and keeps nothing.
[[nodiscard]] bool EditBufferPresent(core::System& sys);

}  // namespace editor
