#pragma once

// The file name typed into the save and load dialogs: echoed in the dialog's
// field, Backspace takes back the last character, Enter ends it and Esc
// cancels it. A name longer than the field scrolls inside it, its end and the
// cursor kept in view, so nothing is drawn over the box's border.

#include <optional>
#include <string>

namespace core {
class System;
}

namespace editor {

inline constexpr char kNameEscape = 27;
inline constexpr char kNameEnter = 13;
inline constexpr char kNameBackspace = 8;

struct NameField {
  int row;
  int column;
  int width;  // cells from column on, the cursor's included
};

// The text of the field for a name: the whole name while it leaves a cell
// for the cursor, else its last width - 1 characters; padded to the width.
[[nodiscard]] std::string FieldText(const std::string& name, int width);

// Reads a name in the field (in the colours set); nothing when Esc was
// pressed.
[[nodiscard]] std::optional<std::string> ReadName(core::System& sys, const NameField& field);

}  // namespace editor
