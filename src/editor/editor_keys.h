#pragma once

// The keys of the text: cursor movement, typing, Enter and Backspace, each
// working on the edit buffer and the editor's state.

#include <array>
#include <string_view>

#include "editor/editor_state.h"

namespace core {
class System;
}

namespace editor {

// What a key does in the text.
enum class TextKey {
  kMenu,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kTextStart,
  kTextEnd,
  kEnter,
  kBackspace,
  kInsert,  // every other key: its text goes into the line
};

struct TextKeyRow {
  std::string_view code;
  TextKey key;
};

// Key texts as the keyboard poll delivers them: one character, or byte 0 and
// the PC keyboard's scan code for an extended key.
inline constexpr std::array<TextKeyRow, 14> kTextKeys = {{
    {std::string_view("\x06", 1), TextKey::kMenu},  // Ctrl+F
    {std::string_view("\0!", 2), TextKey::kMenu},   // Alt+F
    {std::string_view("\0H", 2), TextKey::kUp},
    {std::string_view("\0P", 2), TextKey::kDown},
    {std::string_view("\0K", 2), TextKey::kLeft},
    {std::string_view("\0M", 2), TextKey::kRight},
    {std::string_view("\0G", 2), TextKey::kHome},
    {std::string_view("\0O", 2), TextKey::kEnd},
    {std::string_view("\0I", 2), TextKey::kPageUp},
    {std::string_view("\0Q", 2), TextKey::kPageDown},
    {std::string_view("\0w", 2), TextKey::kTextStart},  // Ctrl+Home
    {std::string_view("\0u", 2), TextKey::kTextEnd},    // Ctrl+End
    {std::string_view("\r", 1), TextKey::kEnter},
    {std::string_view("\b", 1), TextKey::kBackspace},
}};

[[nodiscard]] TextKey ClassifyKey(std::string_view key);

// The cursor one row up or down, moving the window at the top or bottom row.
void MoveUp(EditorState& state);
void MoveDown(EditorState& state);

// Carries out a key of the text (not the menu keys).
void HandleTextKey(core::System& sys, EditorState& state, std::string_view key);

// The key text goes in at the cursor; a line that would grow past 80
// characters keeps its text. Past column 78 the cursor goes on at column 1 of
// the next row.
void InsertKey(core::System& sys, EditorState& state, std::string_view key);
// Splits the line at the cursor: the part right of it becomes a new line
// below, and the later lines move down.
void PressEnter(core::System& sys, EditorState& state);
// Removes the character left of the cursor, or at the start of a line joins
// it to the line above and moves the later lines up.
void PressBackspace(core::System& sys, EditorState& state);

}  // namespace editor
