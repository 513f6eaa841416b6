#pragma once

// The File menu and what its entries do: New, Open, Save, Save As and Quit,
// with the dialogs that ask for names and answers.

#include <array>
#include <string_view>

#include "editor/editor_state.h"

namespace core {
class System;
}

namespace editor {

// What the editor does after the menu closes. The Open at start loads the
// path the editor was started with, without asking for a name.
enum class MenuAction { kNone, kNew, kOpen, kOpenAtStart, kSave, kQuit };

// The menu's keys, read in upper case; Esc closes the menu.
inline constexpr char kEscape = 27;
struct MenuKeyRow {
  char key;
  MenuAction action;
  bool forget_name;  // Save As: ask for a name as if untitled
};
inline constexpr std::array<MenuKeyRow, 6> kMenuKeys = {{
    {'N', MenuAction::kNew, false},
    {'O', MenuAction::kOpen, false},
    {'S', MenuAction::kSave, false},
    {'A', MenuAction::kSave, true},
    {'Q', MenuAction::kQuit, false},
    {kEscape, MenuAction::kNone, false},
}};

// Draws the menu and waits for one of its keys; Save As forgets the name.
[[nodiscard]] MenuAction RunMenu(core::System& sys, EditorState& state);

// Carries out an action; true when it was Quit and the editor ends.
bool RunAction(core::System& sys, EditorState& state, MenuAction action);

void SaveAction(core::System& sys, EditorState& state);
void NewAction(core::System& sys, EditorState& state);
// ask_name is false only for the Open at start.
void OpenAction(core::System& sys, EditorState& state, bool ask_name);
// Leaves the screen cleared in the prompt's colours.
void QuitAction(core::System& sys, EditorState& state);

}  // namespace editor
