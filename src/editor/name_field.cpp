/*
 * Keeps the name whole while it is typed and redraws the entire field after each change, so the
 * padding blanks wipe out a character just deleted.
 */
#include "editor/name_field.h"

#include <algorithm>

#include "core/system.h"

namespace editor {

namespace {

void DrawField(core::System& sys, const NameField& field, const std::string& name) {
  auto& screen = sys.screen();
  screen.Locate(field.row, field.column);
  screen.Print(FieldText(name, field.width));
  // Capped at the field's last cell: with width 8, a 12-character name puts the cursor at column +
  // 7.
  const int shown = std::min(static_cast<int>(name.size()), field.width - 1);
  screen.Locate(field.row, field.column + shown);
}

}  // namespace

std::string FieldText(const std::string& name, int width) {
  const auto room = static_cast<std::size_t>(std::max(width - 1, 0));
  // With width 5, "report" leaves room for 4 and gives "port", then one blank.
  std::string text = name.size() <= room ? name : name.substr(name.size() - room);
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return text;
}

std::optional<std::string> ReadName(core::System& sys, const NameField& field) {
  std::string name;
  DrawField(sys, field, name);
  for (;;) {
    const std::string key = sys.keyboard().Wait();
    // Extended keys are not part of a name.
    if (key.empty() || key[0] == 0) continue;
    const char pressed = key[0];
    if (pressed == kNameEnter) return name;
    if (pressed == kNameEscape) return std::nullopt;
    if (pressed == kNameBackspace) {
      // pop_back on an empty string is undefined, so Backspace does nothing here.
      if (name.empty()) continue;
      name.pop_back();
    } else {
      name.push_back(pressed);
    }
    DrawField(sys, field, name);
  }
}

}  // namespace editor
