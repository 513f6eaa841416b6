#include "services/dos_keys.h"

#include <array>

namespace services {

namespace {

// The PC BIOS scan codes of the special keys, alone and with Shift, Ctrl or
// Alt (0: the combination has no code of its own). The F-key rows continue
// the F1 codes 59 / 84 / 94 / 104 key by key; F11 and F12 came later and
// have codes of their own.
struct ScanCodes {
  Key key;
  std::uint8_t normal, shift, ctrl, alt;
};
constexpr std::array<ScanCodes, 23> kScanCodes = {{
    {Key::kUp, 72, 0, 141, 0},       {Key::kDown, 80, 0, 145, 0},   {Key::kLeft, 75, 0, 115, 0},
    {Key::kRight, 77, 0, 116, 0},    {Key::kHome, 71, 0, 119, 151}, {Key::kEnd, 79, 0, 117, 159},
    {Key::kPgUp, 73, 0, 132, 0},     {Key::kPgDn, 81, 0, 118, 0},   {Key::kIns, 82, 0, 0, 0},
    {Key::kDel, 83, 0, 147, 163},    {Key::kF1, 59, 84, 94, 104},   {Key::kF2, 60, 85, 95, 105},
    {Key::kF3, 61, 86, 96, 106},     {Key::kF4, 62, 87, 97, 107},   {Key::kF5, 63, 88, 98, 108},
    {Key::kF6, 64, 89, 99, 109},     {Key::kF7, 65, 90, 100, 110},  {Key::kF8, 66, 91, 101, 111},
    {Key::kF9, 67, 92, 102, 112},    {Key::kF10, 68, 93, 103, 113}, {Key::kF11, 133, 135, 137, 139},
    {Key::kF12, 134, 136, 138, 140}, {Key::kBackTab, 15, 15, 0, 0},
}};

// Alt with a letter or digit: the scan code of the key's position on the PC
// keyboard (the Q-P row 16-25, A-L 30-38, Z-M 44-50; the digit row 120-131).
constexpr std::array<std::uint8_t, 26> kAltLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};
constexpr std::array<std::uint8_t, 10> kAltDigitScan = {129, 120, 121, 122, 123,
                                                        124, 125, 126, 127, 128};  // 0-9
constexpr std::uint8_t kAltMinusScan = 130;
constexpr std::uint8_t kAltEqualsScan = 131;

std::string Extended(std::uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}

}  // namespace

std::string ScanKeyText(Key key, std::uint8_t modifiers) {
  for (const ScanCodes& row : kScanCodes) {
    if (row.key != key) continue;
    std::uint8_t code = row.normal;
    if ((modifiers & mods::kCtrl) && row.ctrl) {
      code = row.ctrl;
    } else if ((modifiers & mods::kAlt) && row.alt) {
      code = row.alt;
    } else if ((modifiers & mods::kShift) && row.shift) {
      code = row.shift;
    }
    return Extended(code);
  }
  return {};
}

std::string AltKeyText(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') return Extended(kAltLetterScan[ch - 'a']);
  if (ch >= '0' && ch <= '9') return Extended(kAltDigitScan[ch - '0']);
  if (ch == '-') return Extended(kAltMinusScan);
  if (ch == '=') return Extended(kAltEqualsScan);
  return {};
}

}  // namespace services
