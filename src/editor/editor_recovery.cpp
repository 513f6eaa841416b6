#include "editor/editor_recovery.h"

#include <sstream>

#include "core/errors.h"
#include "core/system.h"
#include "editor/editor_files.h"
#include "editor/editor_state.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace editor {

namespace {

// The path of the current directory from the root, ending in "/".
std::string CurrentDirPath(core::System& sys) {
  std::string path = "/";
  std::int32_t dir = sys.state.CurDir;
  // A chain longer than any list can hold is a loop in damaged records.
  for (int steps = 0; dir != 0 && steps < hlvfs::kMaxRecords; ++steps) {
    const auto place = hlvfs::DecodeEntryPlace(hlvfs::EntryById(sys, dir, hlvfs::kDirKind));
    if (!place) break;
    path.insert(1, place->name + "/");
    dir = place->parent;
  }
  return path;
}

// Writes the text under leaf in the current directory; true when it was.
bool SaveTo(core::System& sys, const EditorState& state, const std::string& leaf) {
  try {
    return SaveLines(sys, leaf, state.LastLine);
  } catch (const core::CrashError&) {
    return false;  // a write the disk refused: the next place is tried
  }
}

}  // namespace

std::string WriteRecovery(core::System& sys, const EditorState& state) {
  const std::int32_t saved = sys.state.CurDir;
  std::string leaf;
  if (!state.path.empty()) {
    leaf = hlvfs::WalkPath(sys, state.path + std::string(kRecoverySuffix));
    if (leaf == hlvfs::kDirNotFound || leaf.size() > hlvfs::kMaxNameLength) leaf.clear();
  }
  bool written = !leaf.empty() && SaveTo(sys, state, leaf);
  if (!written) {
    sys.state.CurDir = 0;
    leaf = std::string(kUntitledRecovery);
    written = SaveTo(sys, state, leaf);
  }
  std::string path;
  if (written) {
    path = CurrentDirPath(sys) + leaf;
    try {
      auto note = sys.files().Open(kRecoveryNotePath, services::OpenMode::kAppend);
      note.WriteLine(path);
    } catch (const core::CrashError&) {
    }
  }
  sys.state.CurDir = saved;
  return path;
}

std::vector<std::string> TakeRecoveryNotes(core::System& sys) {
  std::vector<std::string> paths;
  if (!sys.files().CanOpenForReading(kRecoveryNotePath)) return paths;
  std::string text;
  {
    auto note = sys.files().Open(kRecoveryNotePath, services::OpenMode::kInput);
    text = note.Read(static_cast<std::size_t>(note.Length()));
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  sys.files().Kill(kRecoveryNotePath);
  return paths;
}

}  // namespace editor
