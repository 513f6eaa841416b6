#pragma once

#include <string_view>

namespace core {
class System;
}

namespace shell {

// The command prompt: interactive with an empty command, else runs the one
// command text. Returns when the user enters exit or reboot.
void RunShell(core::System& sys, std::string_view command);

}  // namespace shell
