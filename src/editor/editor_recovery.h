#pragma once

// What the editor keeps of a text with unsaved changes when the program is
// told to end (a hang-up): the text goes to a recovery file in the virtual
// file system, and a note names it for the next start.

#include <string>
#include <string_view>
#include <vector>

namespace core {
class System;
}

namespace editor {

struct EditorState;

// The host file, beside the store, that lists the recovery files written.
inline constexpr std::string_view kRecoveryNotePath = "RECOVER.TXT";
// Appended to the file's name; an unnamed text goes to the root as
// "untitled.save".
inline constexpr std::string_view kRecoverySuffix = ".save";
inline constexpr std::string_view kUntitledRecovery = "untitled.save";

// Writes the text to its recovery file (beside its file, or at the root when
// that folder is gone or the text has no name) and notes where. Answers the
// recovery file's path from the root ("/docs/notes.save"), or empty text
// when nothing could be written.
std::string WriteRecovery(core::System& sys, const EditorState& state);

// The recovery files noted since the last call, the note then removed.
[[nodiscard]] std::vector<std::string> TakeRecoveryNotes(core::System& sys);

}  // namespace editor
