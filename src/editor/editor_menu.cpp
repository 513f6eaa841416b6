#include "editor/editor_menu.h"

#include <algorithm>
#include <optional>
#include <string>

#include "arrays/array_files.h"
#include "core/system.h"
#include "editor/editor_files.h"
#include "editor/editor_screen.h"
#include "editor/name_field.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace editor {

namespace {

char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name field of the save and load dialogs: from column 9 of row 11 to
// the last cell inside the box's right border.
constexpr NameField kNameField{kNameInputRow, kNameInputColumn,
                               kSaveName.column + kSaveName.width - 2 - kNameInputColumn + 1};
static_assert(kLoadName.column == kSaveName.column && kLoadName.width == kSaveName.width);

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

// The name typed into the save or load dialog, echoed as it is typed;
// nothing when Esc cancelled it.
std::optional<std::string> AskName(core::System& sys, const Dialog& dialog) {
  auto& screen = sys.screen();
  DrawDialog(sys, dialog);
  screen.set_cursor_visible(true);
  std::optional<std::string> name = ReadName(sys, kNameField);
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

// Before text is thrown away: asks whether to save it first. True when the
// text may go: it was saved, or the user chose to discard it ("N", or the
// empty name of the save dialog). A save that did not happen keeps it.
bool OfferSave(core::System& sys, EditorState& state) {
  if (!state.Modified) return true;
  DrawDialog(sys, kSaveQuestion);
  if (!AskYesNo(sys)) return true;
  const SaveOutcome outcome = SaveAction(sys, state);
  // Without the buffer there is no text to keep.
  return outcome == SaveOutcome::kSaved || outcome == SaveOutcome::kDiscarded ||
         !EditBufferPresent(sys);
}

// A box that stays until a key comes.
void ShowUntilKey(core::System& sys, const Dialog& dialog) {
  DrawDialog(sys, dialog);
  (void)sys.keyboard().Wait();
}

// A box as wide as its line, in the middle of the text area.
Dialog RefusalDialog(std::string_view line) {
  constexpr int kScreenWidth = 80;
  const int width = std::min(kScreenWidth, static_cast<int>(line.size()) + 4);
  return Dialog{10, std::max(1, (80 - width) / 2 + 1), width, 1, {{{1, line}}}};
}

void ResetPosition(EditorState& state) {
  state.CursorCol = 1;
  state.CursorRow = kFirstTextRow;
  state.TopLine = 0;
  state.LastLine = 0;
  state.Modified = false;
}

}  // namespace

MenuAction RunMenu(core::System& sys, const EditorState& state) {
  DrawMenu(sys, state);
  for (;;) {
    const std::string key = sys.keyboard().Wait();
    if (key.size() != 1) continue;
    const char pressed = UpperCase(key[0]);
    for (const MenuKeyRow& row : kMenuKeys) {
      if (row.key == pressed) return row.action;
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
      (void)SaveAction(sys, state);
      return false;
    case MenuAction::kSaveAs:
      (void)SaveAction(sys, state, true);
      return false;
    case MenuAction::kQuit:
      return QuitAction(sys, state);
  }
  return false;
}

SaveOutcome SaveAction(core::System& sys, EditorState& state, bool as_new) {
  auto& dir = sys.state.CurDir;
  if (as_new || (state.path.empty() && !state.NameKnown)) {
    // Esc keeps the text's name as it was, Save As's included.
    const std::optional<std::string> name = AskName(sys, kSaveName);
    if (!name) return SaveOutcome::kCancelled;
    if (as_new) state.NameKnown = false;
    state.path = *name;
  }

  const std::int32_t before_check = dir;
  const bool dir_missing = hlvfs::WalkPath(sys, state.path) == hlvfs::kDirNotFound;
  dir = before_check;
  if (dir_missing) {
    ShowPathNotFound(sys, true);
    state.path.clear();
    return SaveOutcome::kNotSaved;
  }
  // An empty name discards the save.
  if (state.path.empty()) return SaveOutcome::kDiscarded;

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
  SaveOutcome outcome = SaveOutcome::kNotSaved;
  if (write && SaveLines(sys, leaf, state.LastLine)) {
    state.NameKnown = true;
    state.Modified = false;
    outcome = SaveOutcome::kSaved;
  }
  dir = saved_dir;
  // A file the store could not take a record for is said, not passed over.
  if (const std::string refusal = hlvfs::TakeStoreRefusal(sys); !refusal.empty()) {
    ShowUntilKey(sys, RefusalDialog(refusal));
  }
  return outcome;
}

void NewAction(core::System& sys, EditorState& state) {
  if (!OfferSave(sys, state)) return;
  DrawDialog(sys, kCreatingNew);
  arrays::ResetEditBuffer(sys);
  state.path.clear();
  state.NameKnown = false;
  ResetPosition(state);
}

void OpenAction(core::System& sys, EditorState& state, bool ask_name) {
  // Refused, the open leaves the text as it was; at start there was none.
  const std::string previous_path = ask_name ? state.path : std::string();
  if (ask_name) {
    if (!OfferSave(sys, state)) return;
    // The boxes of a save just made are cleared before the load box.
    DrawEditor(sys, state);
    const std::optional<std::string> name = AskName(sys, kLoadName);
    if (!name) return;
    state.path = *name;
  }

  // The file is read before the text is replaced, so that one too long for
  // the buffer can be refused with the text still there.
  auto& dir = sys.state.CurDir;
  const std::int32_t saved_dir = dir;
  const std::string leaf = hlvfs::WalkPath(sys, state.path);
  std::optional<FileLines> file;
  // A missing file loads nothing and keeps the path: a later Save makes it.
  if (leaf != hlvfs::kDirNotFound && !state.path.empty()) {
    const std::int32_t id = hlvfs::FindEntry(sys, leaf, hlvfs::kFileKind);
    // The content file of the entry itself: a name that looks like a host
    // path ("FAT:...") must not lead outside the store.
    if (id != 0) file = ReadLines(sys, hlvfs::ContentPathOf(id));
  }
  dir = saved_dir;
  if (file && !file->Fits()) {
    state.path = previous_path;
    ShowUntilKey(sys, kFileTooLong);
    return;
  }

  ResetPosition(state);
  // The name of an earlier file no longer belongs to the buffer; left known,
  // a later Save with an empty path would write nothing at all.
  state.NameKnown = false;
  arrays::ResetEditBuffer(sys);
  if (leaf == hlvfs::kDirNotFound) {
    state.path.clear();
    ShowPathNotFound(sys, false);
    return;
  }
  if (file) {
    const std::int32_t lines = StoreLines(sys, file->lines);
    if (lines > 0) state.LastLine = lines + 1;
    state.NameKnown = true;
  }
}

bool QuitAction(core::System& sys, EditorState& state) {
  if (!OfferSave(sys, state)) return false;
  DrawDialog(sys, kClosing);
  arrays::ResetEditBuffer(sys);
  sys.screen().Color(kShellColour.foreground, kShellColour.background);
  sys.screen().Cls();
  return true;
}

}  // namespace editor
