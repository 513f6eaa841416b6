/*
 * Sorts errors into those the run survives and those that end it, and draws the screen for the
 * latter. System installs HandleError as the error sink of the host files, so an error there is
 * either swallowed or unwinds as CrashError. CrashScreen only reports the user's choice; saving
 * and restarting are left to its caller.
 */
#include "core/errors.h"

#include <cstdio>

#include "core/system.h"
#include "core/util.h"
#include "services/basic_number.h"
#include "services/host_errors.h"

namespace core {

namespace {

// The crash screen's text after the error line.
constexpr const char* kCrashMenu[] = {
    "Halvo can save all temporary files and arrays into the: 'Halvo/Crash'",
    "  folder for you to examin later.",
    "  You can also restart Halvo directly from here.",
    "1) Exit, don't save.",
    "2) Exit, save everything first.",
    "3) Restart, don't save.",
    "4) Restart, save everything first.",
    "      Press any option (1, 2, 3 or 4) to continue.",
};

}  // namespace

void HandleError(System& sys, int code) {
  // Tested before the code is looked at, so inside a script command even error 53 leaves
  // probe_flag as it was.
  if (sys.state.ActivityMarker == "RunKSCMD") return;
  switch (code) {
    case services::err::kFileNotFound:
    case services::err::kBadFileName:
      sys.state.probe_flag = '0';
      return;
    case services::err::kPathFileAccessError:
    case services::err::kPathNotFound:
      return;
    default:
      throw CrashError{code};
  }
}

std::string CrashErrorLine(int code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
  // Eight bits show codes up to 255 exactly; a larger one such as 256 comes out as eight ones,
  // while the hexadecimal text stays exact.
  return "  Error code:" + services::BasicNumberText(code) + "(h" + hex + " b" + IntToBin(code, 8) +
         ")";
}

CrashChoice CrashScreen(System& sys, int code) {
  sys.files().CloseAll();
  auto& screen = sys.screen();
  screen.PrintLine("\"An undefined problem has an infinite number of solutions.\"");
  screen.PrintLine("- Orrin Vastle ");
  screen.PrintLine("");
  screen.PrintLine("Halvo encountered an unrecoverable error");
  screen.PrintLine(CrashErrorLine(code));
  screen.PrintLine("");
  screen.PrintLine(sys.state.ActivityMarker);
  screen.PrintLine(sys.state.ErrorContext);
  screen.PrintLine("");
  for (const char* line : kCrashMenu) screen.PrintLine(line);
  for (;;) {
    const std::string key = sys.keyboard().Wait();
    // An empty text or a two-character key is passed over and the wait goes on.
    if (key.size() != 1) continue;
    switch (key[0]) {
      case '1':
        return CrashChoice::kExit;
      case '2':
        return CrashChoice::kExitSaved;
      case '3':
        return CrashChoice::kRestart;
      case '4':
        return CrashChoice::kRestartSaved;
      default:
        break;
    }
  }
}

}  // namespace core
