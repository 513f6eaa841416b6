#include "editor/editor_menu.h"

#include <string>

#include "arrays/array_files.h"
#include "core/system.h"
#include "editor/editor_files.h"
#include "editor/editor_screen.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace editor {

namespace {

char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Waits for "Y" or "N" (either case); true for "Y".
bool AskYesNo(core::System& sys) {
  for (;;) {
    const std::string key = sys.keyboard().Wait();
    if (key.size() != 1) continue;
    const char answer = UpperCase(key[0]);
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
  }
}

// The name typed into the save or load dialog, echoed as it is typed.
std::string AskName(core::System& sys, const Dialog& dialog) {
  auto& screen = sys.screen();
  DrawDialog(sys, dialog);
  screen.Locate(kNameInputRow, kNameInputColumn);
  screen.set_cursor_visible(true);
  std::string name = sys.keyboard().ReadLine();
  screen.set_cursor_visible(false);
  return name;
}

// The path-not-found box until a key comes; the save drops the keys typed
// ahead as well.
void ShowPathNotFound(core::System& sys, bool drain) {
  DrawDialog(sys, kPathNotFound);
  (void)sys.keyboard().Wait();
  if (!drain) return;
  while (!sys.keyboard().Poll().empty()) {
  }
}

// Before text is thrown away: asks whether to save it first.
void OfferSave(core::System& sys, EditorState& state) {
  if (!state.Modified) return;
  DrawDialog(sys, kSaveQuestion);
  if (AskYesNo(sys)) {
    SaveAction(sys, state);
  } else {
    state.path.clear();
  }
}

void ResetPosition(EditorState& state) {
  state.CursorCol = 1;
  state.CursorRow = kFirstTextRow;
  state.TopLine = 0;
  state.LastLine = 0;
  state.Modified = false;
}

}  // namespace

MenuAction RunMenu(core::System& sys, EditorState& state) {
  DrawMenu(sys, state);
  for (;;) {
    const std::string key = sys.keyboard().Wait();
    if (key.size() != 1) continue;
    const char pressed = UpperCase(key[0]);
    for (const MenuKeyRow& row : kMenuKeys) {
      if (row.key != pressed) continue;
      if (row.forget_name) {
        state.NameKnown = false;
        state.path.clear();
      }
      return row.action;
    }
  }
}

bool RunAction(core::System& sys, EditorState& state, MenuAction action) {
  switch (action) {
    case MenuAction::kNone:
      return false;
    case MenuAction::kNew:
      NewAction(sys, state);
      return false;
    case MenuAction::kOpen:
      OpenAction(sys, state, true);
      return false;
    case MenuAction::kOpenAtStart:
      OpenAction(sys, state, false);
      return false;
    case MenuAction::kSave:
      SaveAction(sys, state);
      return false;
    case MenuAction::kQuit:
      QuitAction(sys, state);
      return true;
  }
  return false;
}

void SaveAction(core::System& sys, EditorState& state) {
  auto& dir = sys.state.CurDir;
  if (state.path.empty() && !state.NameKnown) state.path = AskName(sys, kSaveName);

  const std::int32_t before_check = dir;
  const bool dir_missing = hlvfs::WalkPath(sys, state.path) == hlvfs::kDirNotFound;
  dir = before_check;
  if (dir_missing) {
    ShowPathNotFound(sys, true);
    state.path.clear();
  }
  // An empty name discards the save.
  if (state.path.empty()) return;

  const std::int32_t saved_dir = dir;
  const std::string leaf = hlvfs::WalkPath(sys, state.path);
  bool write = true;
  if (!state.NameKnown && hlvfs::FindEntry(sys, leaf, hlvfs::kFileKind) != 0) {
    DrawDialog(sys, kOverwriteQuestion);
    write = AskYesNo(sys);
  }
  DrawDialog(sys, kSaving);
  // A name the file system refuses gets no file; the text then still counts
  // as unsaved, so that Quit and New offer to save it again.
  if (write && SaveLines(sys, leaf, state.LastLine)) {
    state.NameKnown = true;
    state.Modified = false;
  }
  dir = saved_dir;
}

void NewAction(core::System& sys, EditorState& state) {
  OfferSave(sys, state);
  DrawDialog(sys, kCreatingNew);
  arrays::ResetEditBuffer(sys);
  state.path.clear();
  state.NameKnown = false;
  ResetPosition(state);
}

void OpenAction(core::System& sys, EditorState& state, bool ask_name) {
  if (ask_name) state.path = AskName(sys, kLoadName);
  ResetPosition(state);
  // The name of an earlier file no longer belongs to the buffer; left known,
  // a later Save with an empty path would write nothing at all.
  state.NameKnown = false;
  arrays::ResetEditBuffer(sys);

  auto& dir = sys.state.CurDir;
  const std::int32_t saved_dir = dir;
  const std::string leaf = hlvfs::WalkPath(sys, state.path);
  if (leaf == hlvfs::kDirNotFound) {
    dir = saved_dir;
    state.path.clear();
    ShowPathNotFound(sys, false);
    return;
  }
  // A missing file loads nothing and keeps the path: a later Save makes it.
  if (!state.path.empty()) {
    const std::int32_t id = hlvfs::FindEntry(sys, leaf, hlvfs::kFileKind);
    if (id != 0) {
      // The content file of the entry itself: a name that looks like a host
      // path ("FAT:...") must not lead outside the store.
      const std::int32_t lines = LoadLines(sys, hlvfs::ContentPathOf(id));
      if (lines > 0) state.LastLine = lines + 1;
      state.NameKnown = true;
    }
  }
  dir = saved_dir;
}

void QuitAction(core::System& sys, EditorState& state) {
  OfferSave(sys, state);
  DrawDialog(sys, kClosing);
  arrays::ResetEditBuffer(sys);
  sys.screen().Color(kShellColour.foreground, kShellColour.background);
  sys.screen().Cls();
}

}  // namespace editor
