/*
 * Checks how SDL key presses and text input become the key strings of a DOS program: one byte for
 * a character or control key, or a zero byte and a code for an extended key. A press and a text
 * input are two separate events, and the first tests take the mapping of each alone. KeyTranslator
 * joins the two and keeps state between calls, so that one keystroke does not count twice. The
 * last test covers the key combination that the window takes for itself.
 */
#include "frontend/window/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes a key readable in a failure message, where a zero byte or a control byte would be lost.
// Extended(72) reads \x0H, since 72 is the letter H, and an empty key reads (none).
std::string Printable(const std::string& key) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
  for (const unsigned char c : key) {
    out +=
        (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  }
  return out.empty() ? "(none)" : out;
}

// Built from a list of characters, because a string made from a literal would end at the leading
// zero byte. Codes above 127, such as 163 for Alt+Del, still fit in the one byte.
std::string Extended(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

// An empty expected text means that the press itself gives no key.
struct PressCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t modifiers;
  std::string expected;
};

TEST(WindowKeys, KeyPressesBecomeDosKeyTexts) {
  // The same key changes its code with the modifier: Home is 71, with Ctrl 119, with Alt 151. Ctrl
  // with a letter gives the low five bits of its character: Z is 0x5A, so Ctrl+Z is 0x1A. Keypad 8
  // acts as Up until Num Lock is on; then the digit is left to text input. Right Alt alone counts
  // as Alt, but together with KMOD_MODE it is AltGr, which types characters and so gives nothing
  // here.
  const std::vector<PressCase> cases = {
      {"Enter", SDLK_RETURN, KMOD_NONE, "\r"},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, "\r"},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, "\n"},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, "\b"},
      {"Ctrl+Backspace", SDLK_BACKSPACE, KMOD_RCTRL, "\x7f"},
      {"Tab", SDLK_TAB, KMOD_NONE, "\t"},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, Extended(15)},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, "\x1b"},
      {"Up", SDLK_UP, KMOD_NONE, Extended(72)},
      {"Down", SDLK_DOWN, KMOD_NONE, Extended(80)},
      {"Left", SDLK_LEFT, KMOD_NONE, Extended(75)},
      {"Right", SDLK_RIGHT, KMOD_NONE, Extended(77)},
      {"Shift+Right keeps the plain code", SDLK_RIGHT, KMOD_LSHIFT, Extended(77)},
      {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, Extended(115)},
      {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, Extended(116)},
      {"Home", SDLK_HOME, KMOD_NONE, Extended(71)},
      {"End", SDLK_END, KMOD_NONE, Extended(79)},
      {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, Extended(119)},
      {"Ctrl+End", SDLK_END, KMOD_RCTRL, Extended(117)},
      {"Alt+Home", SDLK_HOME, KMOD_LALT, Extended(151)},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, Extended(73)},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Extended(81)},
      {"Ctrl+PgDn", SDLK_PAGEDOWN, KMOD_LCTRL, Extended(118)},
      {"Ins", SDLK_INSERT, KMOD_NONE, Extended(82)},
      {"Del", SDLK_DELETE, KMOD_NONE, Extended(83)},
      {"Ctrl+Del", SDLK_DELETE, KMOD_LCTRL, Extended(147)},
      {"Alt+Del", SDLK_DELETE, KMOD_LALT, Extended(163)},
      {"F1", SDLK_F1, KMOD_NONE, Extended(59)},
      {"F10", SDLK_F10, KMOD_NONE, Extended(68)},
      {"Shift+F1", SDLK_F1, KMOD_LSHIFT, Extended(84)},
      {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, Extended(94)},
      {"Alt+F1", SDLK_F1, KMOD_LALT, Extended(104)},
      {"F12", SDLK_F12, KMOD_NONE, Extended(134)},
      {"Alt+F", SDLK_f, KMOD_LALT, Extended(33)},
      {"right Alt+Q", SDLK_q, KMOD_RALT, Extended(16)},
      {"Alt+Shift+M", SDLK_m, KMOD_LALT | KMOD_LSHIFT, Extended(50)},
      {"Alt+1", SDLK_1, KMOD_LALT, Extended(120)},
      {"Alt+0", SDLK_0, KMOD_LALT, Extended(129)},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, "\x01"},
      {"Ctrl+F (the editor's menu)", SDLK_f, KMOD_RCTRL, "\x06"},
      {"Ctrl+Z", SDLK_z, KMOD_LCTRL, "\x1a"},
      {"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, "\x1b"},
      {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, Extended(72)},
      {"keypad . without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, Extended(83)},
      {"keypad 8 with Num Lock types a digit", SDLK_KP_8, KMOD_NUM, ""},
      {"a letter types as text input", SDLK_a, KMOD_NONE, ""},
      {"Shift+a types as text input", SDLK_a, KMOD_LSHIFT, ""},
      {"AltGr+q types as text input", SDLK_q, KMOD_RALT | KMOD_MODE, ""},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, ""},
      {"Ctrl+Alt+a has no DOS key", SDLK_a, KMOD_LCTRL | KMOD_LALT, ""},
  };
  for (const PressCase& row : cases) {
    EXPECT_EQ(Printable(window::KeyPressText(row.key, row.modifiers)), Printable(row.expected))
        << row.name;
  }
}

TEST(WindowKeys, TextInputIsMappedToCodePage437) {
  struct Case {
    const char* utf8;
    std::vector<std::string> expected;
  };
  // One input can hold several characters, and each becomes a key of its own: the two UTF-8 bytes
  // of é give the single byte 0x82. A character without a usable byte is dropped, not replaced by
  // a substitute.
  const std::vector<Case> cases = {
      {"a", {"a"}},
      {"A~ ", {"A", "~", " "}},
      {"\xC3\xA9", {"\x82"}},              // é
      {"\xC3\x9F", {"\xE1"}},              // ß
      {"\xE2\x96\x91", {"\xB0"}},          // ░
      {"\xE2\x82\xAC", {}},                // € has no place in code page 437
      {"\xE2\x98\xBA", {}},                // ☺ is a glyph of byte 1, a control key
      {"\x7f", {}},                        // no character of its own
      {"\xC3", {}},                        // a cut-off sequence
      {"x\xC3\xBCy", {"x", "\x81", "y"}},  // ü among letters
  };
  for (const Case& row : cases) {
    EXPECT_EQ(window::TextInputKeys(row.utf8), row.expected) << Printable(row.utf8);
  }
}

TEST(WindowKeys, APressThatMadeAKeyTakesItsTextInputAlong) {
  // One translator serves all the steps, in the order in which the events would arrive. The second
  // press has to clear what Alt+F left behind, or the plain "f" would be swallowed as well.
  window::KeyTranslator translator;
  // Alt+F: the press is the key; the "f" X11 sends after it is not a second.
  EXPECT_EQ(translator.KeyDown(SDLK_f, KMOD_LALT), Extended(33));
  EXPECT_TRUE(translator.TextInput("f").empty());
  // A plain letter: the press gives nothing, its text is the key.
  EXPECT_EQ(translator.KeyDown(SDLK_f, KMOD_NONE), "");
  EXPECT_EQ(translator.TextInput("f"), std::vector<std::string>{"f"});
  // An input method's text with no press before it goes through too.
  EXPECT_EQ(translator.TextInput("\xC3\xA4"), std::vector<std::string>{"\x84"});
}

// Either Enter key works with either Alt key, and Num Lock makes no difference. Ctrl held as well
// rules the toggle out.
TEST(WindowKeys, AltEnterIsTheFullScreenToggle) {
  EXPECT_TRUE(window::IsFullScreenToggle(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(window::IsFullScreenToggle(SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM));
  EXPECT_FALSE(window::IsFullScreenToggle(SDLK_RETURN, KMOD_NONE));
  EXPECT_FALSE(window::IsFullScreenToggle(SDLK_RETURN, KMOD_LCTRL | KMOD_LALT));
  EXPECT_FALSE(window::IsFullScreenToggle(SDLK_f, KMOD_LALT));
}

}  // namespace
