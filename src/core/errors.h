#pragma once

#include <string>

namespace core {

class System;

// An error no one handles: it unwinds to the top of the run, which shows the
// crash screen.
struct CrashError {
  int code;
};

// The program ends here with this status, without the shutdown clean-up (the
// fatal boot screens).
struct ProgramExit {
  int status;
};

// The system-wide error handler. Inside a script command errors are dropped;
// 53 and 64 clear the host-file probe flag; 53, 64, 75 and 76 let the caller
// go on with its next step; every other error throws CrashError.
void HandleError(System& sys, int code);

// What the user chose on the crash screen.
enum class CrashChoice { kExit, kExitSaved, kRestart, kRestartSaved };

// Shows the crash screen for the error code and waits for one of the keys 1-4.
[[nodiscard]] CrashChoice CrashScreen(System& sys, int code);

// The error line of the crash screen: "  Error code: 53 (h35 b10101100)".
[[nodiscard]] std::string CrashErrorLine(int code);

}  // namespace core
