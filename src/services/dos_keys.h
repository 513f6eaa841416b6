#pragma once

// The key texts a DOS program reads: "" for none, one character, or byte 0
// followed by the PC BIOS scan code of an extended key. Every front end turns
// what its host delivers into these.

#include <cstdint>
#include <string>

namespace services {

// The keys that reach a DOS program as byte 0 and a scan code.
enum class Key : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
};

// Modifier bits as xterm numbers them (its parameter minus one).
namespace mods {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;
}  // namespace mods

// The DOS key text of a special key with modifiers: byte 0 and the scan code.
// A combination without a code of its own gives the code of the key alone.
[[nodiscard]] std::string ScanKeyText(Key key, std::uint8_t modifiers);

// The DOS key text of Alt with a typed character ("" when the combination has
// no scan code).
[[nodiscard]] std::string AltKeyText(unsigned char ch);

}  // namespace services
