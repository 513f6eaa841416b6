#include "editor/editor_keys.h"

#include <algorithm>
#include <string>

#include "core/system.h"

namespace editor {

namespace {

// The text left of column c (padded with blanks up to c - 1 characters) and
// the text from column c on.
struct LineParts {
  std::string left;
  std::string right;
};

LineParts SplitAtColumn(const std::string& line, int column) {
  const auto cut = static_cast<std::size_t>(column - 1);
  LineParts parts;
  parts.left = line.substr(0, std::min(cut, line.size()));
  parts.left.resize(cut, ' ');
  if (cut < line.size()) parts.right = line.substr(cut);
  return parts;
}

void ScrollUp(EditorState& state) {
  if (state.TopLine > 0) --state.TopLine;
}

void ScrollDown(EditorState& state) {
  if (state.TopLine < kTopLineLimit) ++state.TopLine;
}

void JumpToTextEnd(EditorState& state) {
  state.CursorRow = kBottomJumpRow;
  state.TopLine = state.LastLine - kBottomJumpRow;
  if (kBottomJumpRow > state.LastLine + 2) state.CursorRow = state.LastLine + 2;
  if (state.TopLine < 0) state.TopLine = 0;
  // The window cannot start below its limit; the cursor goes lower on the
  // screen instead, to the same line.
  if (state.TopLine > kTopLineLimit) {
    state.CursorRow += state.TopLine - kTopLineLimit;
    state.TopLine = kTopLineLimit;
  }
  state.CursorRow = std::clamp(state.CursorRow, kFirstTextRow, kLastTextRow);
}

}  // namespace

TextKey ClassifyKey(std::string_view key) {
  for (const TextKeyRow& row : kTextKeys) {
    if (row.code == key) return row.key;
  }
  return TextKey::kInsert;
}

void MoveUp(EditorState& state) {
  if (state.CursorRow > kFirstTextRow) {
    --state.CursorRow;
  } else {
    ScrollUp(state);
  }
}

void MoveDown(EditorState& state) {
  if (state.CursorRow < kLastTextRow) {
    ++state.CursorRow;
  } else {
    ScrollDown(state);
  }
}

void HandleTextKey(core::System& sys, EditorState& state, std::string_view key) {
  switch (ClassifyKey(key)) {
    case TextKey::kMenu:
      break;  // the main loop opens the menu
    case TextKey::kUp:
      MoveUp(state);
      break;
    case TextKey::kDown:
      MoveDown(state);
      break;
    case TextKey::kLeft:
      state.CursorCol = std::max(1, state.CursorCol - 1);
      break;
    case TextKey::kRight:
      state.CursorCol = std::min(kLineLength, state.CursorCol + 1);
      break;
    case TextKey::kHome:
      state.CursorCol = 1;
      break;
    case TextKey::kEnd:
      state.CursorCol =
          std::min<int>(kLineLength, static_cast<int>(GetLine(sys, state.CursorLine()).size()) + 1);
      break;
    case TextKey::kPageUp:
      for (int i = 0; i < kPageLines; ++i) ScrollUp(state);
      break;
    case TextKey::kPageDown:
      for (int i = 0; i < kPageLines; ++i) ScrollDown(state);
      break;
    case TextKey::kTextStart:
      state.CursorRow = kFirstTextRow;
      state.TopLine = 0;
      break;
    case TextKey::kTextEnd:
      JumpToTextEnd(state);
      break;
    case TextKey::kEnter:
      PressEnter(sys, state);
      break;
    case TextKey::kBackspace:
      PressBackspace(sys, state);
      break;
    case TextKey::kInsert:
      InsertKey(sys, state, key);
      break;
  }
}

void InsertKey(core::System& sys, EditorState& state, std::string_view key) {
  const std::int32_t line = state.CursorLine();
  const LineParts parts = SplitAtColumn(GetLine(sys, line), state.CursorCol);
  // The buffer refuses a line longer than 80 characters: the line stays.
  PutLine(sys, line, parts.left + std::string(key) + parts.right);
  ++state.CursorCol;
  if (state.CursorCol > kWrapColumn) {
    state.CursorCol = 1;
    MoveDown(state);
  }
  state.LastLine = std::max(state.LastLine, state.CursorLine());
  state.Modified = true;
}

void PressEnter(core::System& sys, EditorState& state) {
  const std::int32_t line = state.CursorLine();
  // On the lowest reachable line the cursor cannot go down, and with the last
  // slot in use the move would push a line out of the buffer: either way the
  // split would lose text, so the key does nothing.
  if (line >= kLowestLine || state.LastLine >= arrays::kEditBufferCount) return;
  const LineParts parts = SplitAtColumn(GetLine(sys, line), state.CursorCol);
  PutLine(sys, line, parts.left);
  MoveDown(state);
  state.CursorCol = 1;
  const std::int32_t below = state.CursorLine();
  // Lines below .. LastLine one slot down.
  if (state.LastLine >= below) MoveLines(sys, below, below + 1, state.LastLine - below + 1);
  PutLine(sys, below, parts.right);
  ++state.LastLine;
  state.LastLine = std::max(state.LastLine, below);
  state.Modified = true;
}

void PressBackspace(core::System& sys, EditorState& state) {
  state.Modified = true;
  const std::int32_t line = state.CursorLine();
  std::string text = GetLine(sys, line);
  if (state.CursorCol > 1 && !text.empty()) {
    // Beyond the end of the line there is nothing to remove; the cursor
    // still moves left.
    const auto left = static_cast<std::size_t>(state.CursorCol - 1);
    if (left <= text.size()) {
      text.erase(left - 1, 1);
      PutLine(sys, line, text);
    }
    --state.CursorCol;
    return;
  }
  if (line == 0) return;

  const std::int32_t above = line - 1;
  const std::string upper = GetLine(sys, above);
  // A joined line too long for the buffer would be dropped while the lines
  // below still moved up, losing this line's text: the join is refused.
  if (upper.size() + text.size() > static_cast<std::size_t>(kLineLength)) return;
  MoveUp(state);
  state.CursorCol = std::min<int>(kLineLength, static_cast<int>(upper.size()) + 1);
  PutLine(sys, above, upper + text);
  // Only a line within the text shortens it; past the last line there is
  // nothing below to move, and lowering LastLine there would leave the last
  // line out of the next save.
  if (line <= state.LastLine) {
    // Lines line + 1 .. LastLine + 1 one slot up.
    MoveLines(sys, line + 1, line, state.LastLine - line + 1);
    --state.LastLine;
  }
}

}  // namespace editor
