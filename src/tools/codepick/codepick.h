#pragma once

#include <ostream>
#include <string_view>

#include "tools/common/command_line.h"

namespace codepick {

inline constexpr tools::ToolProfile kProfile{"Opcode$", ".LST", tools::NameScan::kTwoNames, false};

// One whole run on a command tail; files are named relative to the current
// folder. Returns the exit status.
[[nodiscard]] int RunCodepick(std::string_view tail, std::ostream& screen);

}  // namespace codepick
