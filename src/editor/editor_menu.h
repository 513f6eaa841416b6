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
enum class MenuAction { kNone, kNew, kOpen, kOpenAtStart, kSave, kSaveAs, kQuit };

// The menu's keys, read in upper case; Esc closes the menu.
inline constexpr char kEscape = 27;
struct MenuKeyRow {
  char key;
  MenuAction action;
};
inline constexpr std::array<MenuKeyRow, 6> kMenuKeys = {{
    {'N', MenuAction::kNew},
    {'O', MenuAction::kOpen},
    {'S', MenuAction::kSave},
    {'A', MenuAction::kSaveAs},
    {'Q', MenuAction::kQuit},
    {kEscape, MenuAction::kNone},
}};

// Draws the menu and waits for one of its keys.
[[nodiscard]] MenuAction RunMenu(core::System& sys, const EditorState& state);

// Carries out an action; true when it was Quit and the editor ends.
bool RunAction(core::System& sys, EditorState& state, MenuAction action);

// How a save ended. Only kSaved wrote the text; kDiscarded is the empty name
// the save dialog offers for throwing the text away; kCancelled is Esc in the
// name prompt; kNotSaved is every save that did not happen (a missing folder,
// "N" to the overwrite question, a name the store refuses, a failed write).
enum class SaveOutcome { kSaved, kDiscarded, kCancelled, kNotSaved };

// Save As (as_new) asks for a name even when the text has one.
SaveOutcome SaveAction(core::System& sys, EditorState& state, bool as_new = false);
void NewAction(core::System& sys, EditorState& state);
// ask_name is false only for the Open at start.
void OpenAction(core::System& sys, EditorState& state, bool ask_name);
// True when the editor closed, leaving the screen cleared in the prompt's
// colours; false when a save the user asked for did not happen and the text
// stays.
bool QuitAction(core::System& sys, EditorState& state);

}  // namespace editor
