#include "boot/startup.h"

#include <new>

#include "boot/initialise.h"
#include "core/errors.h"
#include "core/system.h"
#include "editor/editor_recovery.h"
#include "services/frontend.h"
#include "services/host_errors.h"
#include "shell/run_shell.h"

namespace boot {

namespace {

// The crash screen's options 2 and 4 keep their promise: the work folders
// are copied into a new host folder under CRASH/ named by date and time.
void SaveCrashFolders(core::System& sys) {
  auto& files = sys.files();
  std::string stamp = sys.clock().DateText() + "_" + sys.clock().TimeText();
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  if (!files.FolderExists("CRASH")) files.MakeFolder("CRASH");
  const std::string target = "CRASH/" + stamp;
  files.MakeFolder(target);
  if (files.FolderExists("ARR")) files.CopyFolder("ARR", target + "/ARR");
  if (files.FolderExists("TEMP")) files.CopyFolder("TEMP", target + "/TEMP");
}

}  // namespace

int HandleCrash(core::System& sys, int code) {
  const core::CrashChoice choice = core::CrashScreen(sys, code);
  // The clean-up and the save must not crash again: errors from here on are
  // only noted.
  sys.files().set_error_sink({});
  if (choice == core::CrashChoice::kExitSaved || choice == core::CrashChoice::kRestartSaved) {
    SaveCrashFolders(sys);
  }
  if (choice == core::CrashChoice::kExit || choice == core::CrashChoice::kExitSaved) {
    ShutdownSystem(sys);
    return 0;
  }
  sys.host.frontend.Exec(sys.files().Resolve("BIN/HALVO").string());
  // Starting the program afresh failed: the program ends.
  return 1;
}

namespace {

void RemoveWorkFolder(core::System& sys, const std::string& folder) {
  auto& files = sys.files();
  { auto marker = files.Open(folder + "/a.a", services::OpenMode::kOutput); }
  files.Kill(folder + "/*.*");
  files.RemoveFolder(folder);
}

}  // namespace

void WriteDebugLog(core::System& sys, std::string_view text) {
  auto& files = sys.files();
  {
    auto log = files.Open("debug.txt", services::OpenMode::kAppend);
    log.WriteLine(text);
  }
  if (text == "KillDebug") files.Kill("debug.txt");
}

namespace {

// Texts an editor saved when the program was told to end are named once, at
// the next start.
void ReportRecoveredTexts(core::System& sys) {
  for (const std::string& path : editor::TakeRecoveryNotes(sys)) {
    sys.screen().PrintLine("A text that was not saved was recovered to " + path);
  }
}

}  // namespace

void ShutdownSystem(core::System& sys) {
  FreeAllExtendedMemory(sys);
  ShutdownExtendedMemoryKit(sys);
  sys.files().CloseAll();
  StoreStopHook(sys);
  RemoveWorkFolder(sys, "ARR");
  RemoveWorkFolder(sys, "TEMP");
}

void RunSystem(core::System& sys) {
  // The state tables and the error handler come ready with the System; the
  // run begins by naming the host and the release.
  core::SetHostIdentity(sys.identity);
  core::SetReleaseIdentity(sys.identity);
  WriteDebugLog(sys, "KillDebug");
  RunBootSequence(sys);
  InitialiseSystem(sys);
  ReportRecoveredTexts(sys);
  shell::RunShell(sys, "");
  ShutdownSystem(sys);
}

namespace {

// The user ended the program from outside it (closed its window): the
// clean-up of "exit", which, with no screen left to show a crash on, only
// notes its errors.
int ShutdownOnRequest(core::System& sys) {
  sys.files().set_error_sink({});
  ShutdownSystem(sys);
  return 0;
}

}  // namespace

int RunHalvo(services::Host& host) {
  for (;;) {
    core::System sys(host);
    int code = 0;
    try {
      RunSystem(sys);
    } catch (const core::CrashError& error) {
      code = error.code;
    } catch (const core::ProgramExit& exit) {
      return exit.status;
    } catch (const services::EndRequested&) {
      return ShutdownOnRequest(sys);
    } catch (const std::bad_alloc&) {
      code = services::err::kOutOfMemory;
    } catch (const services::HangUp&) {
      // Told to end by a signal: the shutdown runs, and the front end's
      // caller then lets the signal take its course.
      (void)ShutdownOnRequest(sys);
      throw;
    }
    if (code != 0) {
      try {
        return HandleCrash(sys, code);
      } catch (const core::CrashError&) {
        return 1;
      } catch (const core::ProgramExit& exit) {
        return exit.status;
      } catch (const services::EndRequested&) {
        return ShutdownOnRequest(sys);
      } catch (const services::HangUp&) {
        (void)ShutdownOnRequest(sys);
        throw;
      }
    }
    if (sys.state.Reboot == 0) return 0;
  }
}

}  // namespace boot
