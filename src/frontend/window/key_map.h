#pragma once

// SDL's key events to the DOS key texts: "" / one character / byte 0 and the
// scan code. Printable characters come from SDL's text input (so the user's
// keyboard layout and compose keys apply), mapped from Unicode to code page
// 437; everything else comes from key presses through one table.

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace window {

// The DOS key text of a key press with SDL's modifier bits; "" when the press
// is no key of its own (a printable key, whose character arrives as text
// input; a modifier alone; a key a DOS keyboard does not have).
[[nodiscard]] std::string KeyPressText(SDL_Keycode key, std::uint16_t modifiers);

// The key texts of a text-input event: one a character, characters that code
// page 437 cannot show left out.
[[nodiscard]] std::vector<std::string> TextInputKeys(std::string_view utf8);

// True for the press that toggles full screen (Alt+Enter), which the front
// end keeps for itself.
[[nodiscard]] bool IsFullScreenToggle(SDL_Keycode key, std::uint16_t modifiers);

// Follows the events of one window: a press that made a key (Alt+F, Ctrl+A,
// Enter) may be followed by a text input of the same character, which is not
// a second key.
class KeyTranslator {
 public:
  [[nodiscard]] std::string KeyDown(SDL_Keycode key, std::uint16_t modifiers);
  [[nodiscard]] std::vector<std::string> TextInput(std::string_view utf8);

 private:
  bool press_made_key_ = false;
};

}  // namespace window
