#include "frontend/terminal/terminfo.h"

// term.h defines many lower-case macros (columns, lines, ...): it stays in
// this file alone.
#include <curses.h>
#include <term.h>

namespace terminal {

namespace {

// The terminfo key capabilities and the keys they name; the upper-case ones
// are ncurses' extended names for modified keys (5 Ctrl, 3 Alt).
struct KeyCapability {
  const char* name;
  Key key;
  std::uint8_t mods;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", Key::kUp, 0},
    {"kcud1", Key::kDown, 0},
    {"kcub1", Key::kLeft, 0},
    {"kcuf1", Key::kRight, 0},
    {"khome", Key::kHome, 0},
    {"kend", Key::kEnd, 0},
    {"kpp", Key::kPgUp, 0},
    {"knp", Key::kPgDn, 0},
    {"kich1", Key::kIns, 0},
    {"kdch1", Key::kDel, 0},
    {"kcbt", Key::kBackTab, 0},
    {"kf1", Key::kF1, 0},
    {"kf2", Key::kF2, 0},
    {"kf3", Key::kF3, 0},
    {"kf4", Key::kF4, 0},
    {"kf5", Key::kF5, 0},
    {"kf6", Key::kF6, 0},
    {"kf7", Key::kF7, 0},
    {"kf8", Key::kF8, 0},
    {"kf9", Key::kF9, 0},
    {"kf10", Key::kF10, 0},
    {"kf11", Key::kF11, 0},
    {"kf12", Key::kF12, 0},
    {"kUP5", Key::kUp, mods::kCtrl},
    {"kDN5", Key::kDown, mods::kCtrl},
    {"kLFT5", Key::kLeft, mods::kCtrl},
    {"kRIT5", Key::kRight, mods::kCtrl},
    {"kHOM5", Key::kHome, mods::kCtrl},
    {"kEND5", Key::kEnd, mods::kCtrl},
    {"kPRV5", Key::kPgUp, mods::kCtrl},
    {"kNXT5", Key::kPgDn, mods::kCtrl},
    {"kDC5", Key::kDel, mods::kCtrl},
    {"kDC3", Key::kDel, mods::kAlt},
    {"kHOM3", Key::kHome, mods::kAlt},
    {"kEND3", Key::kEnd, mods::kAlt},
};

std::string Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace

TerminalDescription ReadTerminalDescription(int fd) {
  TerminalDescription description;
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK || status != 1) {
    description.alternate_screen_on = "\x1b[?1049h";
    description.alternate_screen_off = "\x1b[?1049l";
    return description;
  }
  description.found = true;
  description.alternate_screen_on = Capability("smcup");
  description.alternate_screen_off = Capability("rmcup");
  const int colours = tigetnum(const_cast<char*>("colors"));
  description.colours = colours > 0 ? colours : 8;
  for (const KeyCapability& cap : kKeyCapabilities) {
    std::string bytes = Capability(cap.name);
    if (!bytes.empty()) description.keys.push_back({std::move(bytes), cap.key, cap.mods});
  }
  // The entry has served its purpose; the terminal is driven by our writer.
  del_curterm(cur_term);
  return description;
}

}  // namespace terminal
