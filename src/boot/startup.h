#pragma once

#include <string_view>

#include "services/host.h"

namespace core {
class System;
}

namespace boot {

// One whole life of the environment on a host: start-up, prompt, shutdown,
// again on reboot, the crash screen on an unhandled error. Returns the exit
// status of the program.
[[nodiscard]] int RunHalvo(services::Host& host);

// The start-up of one run, from the identity to the end of the prompt.
void RunSystem(core::System& sys);

// The crash screen for an unhandled error and what the user chose there:
// shut down and end (returns the exit status), or start BIN/HALVO afresh,
// optionally saving the work folders under CRASH/ first.
[[nodiscard]] int HandleCrash(core::System& sys, int code);

// The clean-up that ends every run; each step goes on after a failure.
void ShutdownSystem(core::System& sys);

// Appends a line to the host file debug.txt; "KillDebug" removes the file.
void WriteDebugLog(core::System& sys, std::string_view text);

}  // namespace boot
