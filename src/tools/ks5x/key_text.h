#pragma once

// The key notation of "ks5x run --keys": each key a DOS key text ("" none,
// one character, or byte 0 and a scan code).
//
//   a character        that character (one byte, one key)
//   \r \n              Enter (13)        \t  Tab (9)
//   \b                 Backspace (8)     \e  Esc (27)
//   \\  \{             a backslash, an opening brace
//   \xHH               the character with code HH (two hexadecimal digits)
//   \0C  \0\xHH        an extended key: byte 0, then the scan code C or HH
//   {Name}             a named key: Enter Esc Tab Backspace Up Down Left
//                      Right Home End PgUp PgDn Ins Del F1-F12, with Shift+,
//                      Ctrl+ or Alt+ in front (Ctrl+Del, Alt+Del, Alt+X)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks5x_tool {

struct KeyTextResult {
  std::vector<std::string> keys;
  std::string error;  // empty when the text was read whole
};

[[nodiscard]] KeyTextResult ParseKeyText(std::string_view text);

}  // namespace ks5x_tool
