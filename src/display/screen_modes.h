#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/display_state.h"
#include "services/vga.h"

namespace core {
class System;
}

namespace core {
struct ProcessRecord;
}

namespace display {

// One screen mode the system accepts.
struct ModeRow {
  int number;        // what follows "QB" in a mode text
  bool system_only;  // accepted only from program number 0, the system itself
  services::VideoMode video;
  std::int16_t GFX, xRes, yRes, TXTxRes, TXTyRes, cRange;
  // Where the console prints: the real text geometry of the VGA mode. In mode
  // 12h it is 80 x 30 although the display state reports 40 x 25.
  int columns, rows;
};

// The three modes, as the loader and the script machine know them.
inline constexpr std::array<ModeRow, 3> kModeTable = {{
    {0, true, services::VideoMode::kText, 0, 0, 0, 80, 25, 31, 80, 25},
    {12, true, services::VideoMode::kVga12, 1, 640, 480, 40, 25, 15, 80, 30},
    {13, false, services::VideoMode::kVga13, 1, 320, 200, 40, 25, 255, 40, 25},
}};

// Switches the screen to the mode a text such as "QB13" names, for the system
// (program number 0) or for the running script program with that number. A
// text not beginning with "QB" changes nothing; any other request clears
// SVGA and TXTxRes, and a refused one stops there.
void SetScreenMode(core::System& sys, std::string_view mode_text, int program_number);

// The record of a program that switched the screen keeps what it got.
void StoreProgramDisplay(core::ProcessRecord& record, const core::DisplayState& display);

}  // namespace display
