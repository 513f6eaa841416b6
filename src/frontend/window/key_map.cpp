#include "frontend/window/key_map.h"

#include <array>
#include <optional>

#include "services/cp437.h"
#include "services/dos_keys.h"

namespace window {

namespace {

using services::Key;

// The keys a DOS program reads as byte 0 and a scan code, by SDL key. The
// keypad's keys are the navigation keys while Num Lock is off; with it on
// they type digits, which arrive as text input.
struct ExtendedRow {
  SDL_Keycode sdl;
  Key key;
  bool keypad;
};
constexpr std::array<ExtendedRow, 32> kExtendedKeys = {{
    {SDLK_UP, Key::kUp, false},       {SDLK_DOWN, Key::kDown, false},
    {SDLK_LEFT, Key::kLeft, false},   {SDLK_RIGHT, Key::kRight, false},
    {SDLK_HOME, Key::kHome, false},   {SDLK_END, Key::kEnd, false},
    {SDLK_PAGEUP, Key::kPgUp, false}, {SDLK_PAGEDOWN, Key::kPgDn, false},
    {SDLK_INSERT, Key::kIns, false},  {SDLK_DELETE, Key::kDel, false},
    {SDLK_F1, Key::kF1, false},       {SDLK_F2, Key::kF2, false},
    {SDLK_F3, Key::kF3, false},       {SDLK_F4, Key::kF4, false},
    {SDLK_F5, Key::kF5, false},       {SDLK_F6, Key::kF6, false},
    {SDLK_F7, Key::kF7, false},       {SDLK_F8, Key::kF8, false},
    {SDLK_F9, Key::kF9, false},       {SDLK_F10, Key::kF10, false},
    {SDLK_F11, Key::kF11, false},     {SDLK_F12, Key::kF12, false},
    {SDLK_KP_8, Key::kUp, true},      {SDLK_KP_2, Key::kDown, true},
    {SDLK_KP_4, Key::kLeft, true},    {SDLK_KP_6, Key::kRight, true},
    {SDLK_KP_7, Key::kHome, true},    {SDLK_KP_1, Key::kEnd, true},
    {SDLK_KP_9, Key::kPgUp, true},    {SDLK_KP_3, Key::kPgDn, true},
    {SDLK_KP_0, Key::kIns, true},     {SDLK_KP_PERIOD, Key::kDel, true},
}};

// The keys that are one character to a DOS program: the character alone,
// with Shift and with Ctrl. Shift+Tab is the extended back-tab instead.
struct CharacterRow {
  SDL_Keycode sdl;
  char normal, shift, ctrl;
};
constexpr std::array<CharacterRow, 5> kCharacterKeys = {{
    {SDLK_RETURN, '\r', '\r', '\n'},
    {SDLK_KP_ENTER, '\r', '\r', '\n'},
    {SDLK_BACKSPACE, '\b', '\b', '\x7f'},
    {SDLK_TAB, '\t', '\t', '\t'},
    {SDLK_ESCAPE, '\x1b', '\x1b', '\x1b'},
}};

// Ctrl with these keys types the control characters 27-29 (Ctrl with a
// letter types 1-26).
constexpr std::array<std::pair<SDL_Keycode, char>, 3> kCtrlPunctuation = {{
    {SDLK_LEFTBRACKET, '\x1b'},
    {SDLK_BACKSLASH, '\x1c'},
    {SDLK_RIGHTBRACKET, '\x1d'},
}};

// Alt as the DOS keyboard knows it. AltGr, which types characters on many
// layouts, reports as the mode key and is left to the text input.
bool AltHeld(std::uint16_t modifiers) {
  return (modifiers & KMOD_ALT) && !(modifiers & KMOD_MODE);
}

std::uint8_t DosModifiers(std::uint16_t modifiers) {
  std::uint8_t bits = services::mods::kNone;
  if (modifiers & KMOD_SHIFT) bits |= services::mods::kShift;
  if (modifiers & KMOD_CTRL) bits |= services::mods::kCtrl;
  if (AltHeld(modifiers)) bits |= services::mods::kAlt;
  return bits;
}

std::optional<std::string> ExtendedText(SDL_Keycode key, std::uint16_t modifiers) {
  for (const ExtendedRow& row : kExtendedKeys) {
    if (row.sdl != key) continue;
    if (row.keypad && (modifiers & KMOD_NUM)) return std::string();  // a digit, as text
    return services::ScanKeyText(row.key, DosModifiers(modifiers));
  }
  return std::nullopt;
}

std::optional<std::string> CharacterText(SDL_Keycode key, std::uint16_t modifiers) {
  for (const CharacterRow& row : kCharacterKeys) {
    if (row.sdl != key) continue;
    if (key == SDLK_TAB && (modifiers & KMOD_SHIFT)) {
      return services::ScanKeyText(Key::kBackTab, DosModifiers(modifiers));
    }
    const char ch = (modifiers & KMOD_CTRL)    ? row.ctrl
                    : (modifiers & KMOD_SHIFT) ? row.shift
                                               : row.normal;
    return std::string(1, ch);
  }
  return std::nullopt;
}

}  // namespace

bool IsFullScreenToggle(SDL_Keycode key, std::uint16_t modifiers) {
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && AltHeld(modifiers) &&
         !(modifiers & (KMOD_CTRL | KMOD_SHIFT));
}

std::string KeyPressText(SDL_Keycode key, std::uint16_t modifiers) {
  if (auto text = ExtendedText(key, modifiers)) return *text;
  if (auto text = CharacterText(key, modifiers)) return *text;
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool alt = AltHeld(modifiers);
  // SDL names a letter or digit key by its unshifted character.
  if (alt && !ctrl && key >= 0 && key < 0x80)
    return services::AltKeyText(static_cast<unsigned char>(key));
  if (ctrl && !alt) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>(key - SDLK_a + 1));
    for (const auto& [sdl, ch] : kCtrlPunctuation) {
      if (sdl == key) return std::string(1, ch);
    }
  }
  return {};
}

std::vector<std::string> TextInputKeys(std::string_view utf8) {
  constexpr char32_t kFirstPrintable = 0x20;
  constexpr char32_t kDelete = 0x7F;
  std::vector<std::string> keys;
  for (const char32_t cp : services::Utf8CodePoints(utf8)) {
    if (cp >= kFirstPrintable && cp < kDelete) {
      keys.emplace_back(1, static_cast<char>(cp));
    } else if (const auto byte = services::Cp437FromCodePoint(cp)) {
      keys.emplace_back(1, static_cast<char>(*byte));
    }
  }
  return keys;
}

std::string KeyTranslator::KeyDown(SDL_Keycode key, std::uint16_t modifiers) {
  std::string text = KeyPressText(key, modifiers);
  press_made_key_ = !text.empty();
  return text;
}

std::vector<std::string> KeyTranslator::TextInput(std::string_view utf8) {
  // On X11 Alt+F also types "f": the press already was the key.
  if (press_made_key_) return {};
  return TextInputKeys(utf8);
}

}  // namespace window
