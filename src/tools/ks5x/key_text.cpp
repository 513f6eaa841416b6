/*
 * Turns a line of typed text into the key strings a program would receive, one string for each
 * key. ParseKeyText walks the text with a single index: a name in braces goes to NamedKey, and
 * other characters and escapes go through ReadChar, which moves the index itself. Ordinary keys
 * become one character, while an extended key written with \0 becomes a zero byte and its scan
 * code. The first error ends the walk.
 */
#include "tools/ks5x/key_text.h"

#include <array>
#include <cstdint>

#include "services/dos_keys.h"

namespace ks5x_tool {

namespace {

constexpr char kEscape = '\\';
constexpr char kNameOpen = '{';
constexpr char kNameClose = '}';
constexpr char kExtendedPrefix = '\0';

// The one-letter escapes and the character each stands for.
struct CharEscape {
  char letter;
  char key;
};
// Both \r and \n give a carriage return, the character {Enter} stands for as well. An opening
// brace needs an escape because a plain one begins a key name.
constexpr std::array<CharEscape, 7> kCharEscapes = {{
    {'r', '\r'},
    {'n', '\r'},
    {'t', '\t'},
    {'b', '\b'},
    {'e', '\x1b'},
    {'\\', '\\'},
    {'{', '{'},
}};

struct CharName {
  std::string_view name;
  char key;
};
constexpr std::array<CharName, 4> kCharNames = {{
    {"Enter", '\r'},
    {"Esc", '\x1b'},
    {"Tab", '\t'},
    {"Backspace", '\b'},
}};

struct ScanName {
  std::string_view name;
  services::Key key;
};
constexpr std::array<ScanName, 22> kScanNames = {{
    {"Up", services::Key::kUp},     {"Down", services::Key::kDown},
    {"Left", services::Key::kLeft}, {"Right", services::Key::kRight},
    {"Home", services::Key::kHome}, {"End", services::Key::kEnd},
    {"PgUp", services::Key::kPgUp}, {"PgDn", services::Key::kPgDn},
    {"Ins", services::Key::kIns},   {"Del", services::Key::kDel},
    {"F1", services::Key::kF1},     {"F2", services::Key::kF2},
    {"F3", services::Key::kF3},     {"F4", services::Key::kF4},
    {"F5", services::Key::kF5},     {"F6", services::Key::kF6},
    {"F7", services::Key::kF7},     {"F8", services::Key::kF8},
    {"F9", services::Key::kF9},     {"F10", services::Key::kF10},
    {"F11", services::Key::kF11},   {"F12", services::Key::kF12},
}};

struct ModifierName {
  std::string_view prefix;
  std::uint8_t bit;
};
constexpr std::array<ModifierName, 3> kModifierNames = {{
    {"Shift+", services::mods::kShift},
    {"Ctrl+", services::mods::kCtrl},
    {"Alt+", services::mods::kAlt},
}};

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The key a name stands for; nothing for an unknown name.
std::optional<std::string> NamedKey(std::string_view name) {
  std::uint8_t modifiers = services::mods::kNone;
  // Passes repeat until one finds no prefix, so the order is free: "Alt+Ctrl+F1" loses "Alt+" in
  // the first pass and "Ctrl+" in the second. A prefix with nothing after it is not taken off, so
  // "{Shift+}" matches no name and is refused.
  for (bool found = true; found;) {
    found = false;
    for (const ModifierName& modifier : kModifierNames) {
      if (name.starts_with(modifier.prefix) && name.size() > modifier.prefix.size()) {
        modifiers |= modifier.bit;
        name.remove_prefix(modifier.prefix.size());
        found = true;
      }
    }
  }
  for (const ScanName& scan : kScanNames) {
    if (scan.name == name) return services::ScanKeyText(scan.key, modifiers);
  }
  // Shift and Tab together have a key of their own, so the modifier is used up here and not passed
  // on. Plain "Tab" is found among the character names below.
  if (modifiers == services::mods::kShift && name == "Tab") {
    return services::ScanKeyText(services::Key::kBackTab, services::mods::kNone);
  }
  if (modifiers == services::mods::kAlt && name.size() == 1) {
    std::string key = services::AltKeyText(static_cast<unsigned char>(name[0]));
    if (!key.empty()) return key;
    return std::nullopt;
  }
  // The character names take no modifiers, so "{Ctrl+Enter}" is refused here instead of being
  // quietly read as Enter.
  if (modifiers != services::mods::kNone) return std::nullopt;
  for (const CharName& named : kCharNames) {
    if (named.name == name) return std::string(1, named.key);
  }
  return std::nullopt;
}

// Reads one character written plainly or as an escape (not \0) at text[at];
// moves at past it.
std::optional<char> ReadChar(std::string_view text, std::size_t& at, std::string& error) {
  // The index must lie inside the text; the callers test that first. On failure the index stays
  // where it was and error is set.
  if (text[at] != kEscape) return text[at++];
  if (at + 1 >= text.size()) {
    error = "a lone \\ at the end";
    return std::nullopt;
  }
  const char letter = text[at + 1];
  if (letter == 'x') {
    // Each digit has its own bounds test, so a text that ends early gives the error below. "\x1b"
    // is 1 * 16 + 11 = 27.
    const auto high = at + 2 < text.size() ? HexDigit(text[at + 2]) : std::nullopt;
    const auto low = at + 3 < text.size() ? HexDigit(text[at + 3]) : std::nullopt;
    if (!high || !low) {
      error = "\\x needs two hexadecimal digits";
      return std::nullopt;
    }
    at += 4;
    return static_cast<char>(*high * 16 + *low);
  }
  for (const CharEscape& escape : kCharEscapes) {
    if (escape.letter == letter) {
      at += 2;
      return escape.key;
    }
  }
  error = std::string("unknown escape \\") + letter;
  return std::nullopt;
}

}  // namespace

KeyTextResult ParseKeyText(std::string_view text) {
  KeyTextResult result;
  std::size_t at = 0;
  while (at < text.size() && result.error.empty()) {
    if (text[at] == kNameOpen) {
      const std::size_t close = text.find(kNameClose, at + 1);
      if (close == std::string_view::npos) {
        result.error = "a { without its }";
        break;
      }
      const std::string_view name = text.substr(at + 1, close - at - 1);
      const auto key = NamedKey(name);
      if (!key) {
        result.error = "unknown key name {" + std::string(name) + "}";
        break;
      }
      result.keys.push_back(*key);
      at = close + 1;
      continue;
    }
    // Must come before the general ReadChar call, which knows no \0 escape. The scan code may
    // itself be written as an escape: "\0;" and "\0\x3b" give the same key, as 3 * 16 + 11 = 59 is
    // the semicolon.
    if (text.substr(at, 2) == "\\0") {
      at += 2;
      if (at >= text.size()) {
        result.error = "\\0 needs a scan code after it";
        break;
      }
      const auto scan = ReadChar(text, at, result.error);
      if (!scan) break;
      result.keys.push_back(std::string{kExtendedPrefix, *scan});
      continue;
    }
    const auto key = ReadChar(text, at, result.error);
    if (!key) break;
    // Gets here through "\x00" or a real zero byte in the text. Let through, it would be an
    // extended key without its scan code.
    if (*key == kExtendedPrefix) {
      result.error = "byte 0 alone is no key (\\0 begins an extended key)";
      break;
    }
    result.keys.emplace_back(1, *key);
  }
  // Keys read before the error are dropped, so a caller gets the whole sequence or none: "ab\q"
  // yields no keys.
  if (!result.error.empty()) result.keys.clear();
  return result;
}

}  // namespace ks5x_tool
