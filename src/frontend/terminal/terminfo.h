#pragma once

#include <string>
#include <vector>

#include "frontend/terminal/key_parser.h"

namespace terminal {

// What the terminal's terminfo entry says, as far as this front end uses it.
struct TerminalDescription {
  bool found = false;                // TERM named an entry terminfo knows
  std::string alternate_screen_on;   // switch to the alternate screen
  std::string alternate_screen_off;  // and back
  int colours = 8;
  std::vector<SequenceRow> keys;  // the key sequences the entry names
};

// Reads the entry of $TERM for the terminal on fd (through ncurses'
// setupterm). Without one, xterm's alternate screen and 8 colours are assumed.
[[nodiscard]] TerminalDescription ReadTerminalDescription(int fd);

}  // namespace terminal
