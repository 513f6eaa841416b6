/*
 * Follows an error from a host call to the crash screen and out of the program. HandleError either
 * lets the program go on or throws CrashError, CrashScreen shows the error and waits for a choice,
 * and HandleCrash carries that choice out. Keys are queued on the scripted frontend before the
 * call that reads them, and a restart arrives as an ExecRequested exception.
 */
#include <gtest/gtest.h>

#include "boot/startup.h"
#include "core/errors.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "services/host_errors.h"

namespace {

using scripted::Session;

// Adds a file to TEMP, so that a saved copy can be told from an empty folder. Without the
// scripted:: the inner call would be to this function itself.
void MakeWorkFolders(core::System& sys) {
  scripted::MakeWorkFolders(sys);
  auto file = sys.files().Open("TEMP/scratch.tmp", services::OpenMode::kOutput);
  file.Write("x");
}

TEST(ErrorHandler, RecoverableHostErrorsContinueSilently) {
  Session session;
  core::System sys(session.host);
  auto& files = sys.files();
  files.MakeFolder("TEMP");
  EXPECT_NO_THROW(files.MakeFolder("TEMP"));       // 75: exists
  EXPECT_NO_THROW(files.Kill("TEMP/*.*"));         // 53: nothing to delete
  EXPECT_NO_THROW(files.RemoveFolder("MISSING"));  // 76: no such folder
  EXPECT_NO_THROW((void)files.Open("MISSING/a.txt", services::OpenMode::kOutput));
  EXPECT_EQ(sys.state.probe_flag, '0');  // set by the 53 of the Kill
}

TEST(ErrorHandler, OtherErrorsReachTheCrashScreenUnlessAScriptCommandRuns) {
  Session session;
  core::System sys(session.host);
  EXPECT_THROW(core::HandleError(sys, services::err::kIllegalFunctionCall), core::CrashError);
  // With this marker set, the error that threw just above is dropped. The flag is set to '1'
  // because error 53 would normally turn it into '0', so a change would show.
  sys.state.ActivityMarker = "RunKSCMD";
  sys.state.probe_flag = '1';
  EXPECT_NO_THROW(core::HandleError(sys, services::err::kIllegalFunctionCall));
  EXPECT_NO_THROW(core::HandleError(sys, services::err::kFileNotFound));
  EXPECT_EQ(sys.state.probe_flag, '1');  // dropped errors touch nothing
}

// The code appears in hexadecimal without leading zeros, then as eight bits with the lowest first:
// 53 is 00110101 in the usual order and is shown as 10101100.
TEST(CrashScreen, ErrorLines) {
  EXPECT_EQ(core::CrashErrorLine(53), "  Error code: 53 (h35 b10101100)");
  EXPECT_EQ(core::CrashErrorLine(5), "  Error code: 5 (h5 b10100000)");
  EXPECT_EQ(core::CrashErrorLine(255), "  Error code: 255 (hFF b11111111)");
}

TEST(CrashScreen, ShowsItsLinesAndTakesOnlyTheKeysOneToFour) {
  Session session;
  core::System sys(session.host);
  sys.state.ActivityMarker = "CallEndKS";
  sys.state.ErrorContext = "ending demo.ks5";
  // None of the keys before the 2 is a choice, so the screen has to read and ignore them.
  for (const char* key : {"5", "0", "a"}) session.frontend.Type(key);
  session.frontend.Key(scripted::keys::kF1);
  session.frontend.Key(std::string("\0;", 2));
  session.frontend.Type("2");
  EXPECT_EQ(core::CrashScreen(sys, 53), core::CrashChoice::kExitSaved);
  // An empty queue proves that the refused keys were consumed, not left for a later read.
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  const std::string expected =
      "\"An undefined problem has an infinite number of solutions.\"\n"
      "- Orrin Vastle\n"
      "\n"
      "Halvo encountered an unrecoverable error\n"
      "  Error code: 53 (h35 b10101100)\n"
      "\n"
      "CallEndKS\n"
      "ending demo.ks5\n"
      "\n"
      "Halvo can save all temporary files and arrays into the: 'Halvo/Crash'\n"
      "  folder for you to examin later.\n"
      "  You can also restart Halvo directly from here.\n"
      "1) Exit, don't save.\n"
      "2) Exit, save everything first.\n"
      "3) Restart, don't save.\n"
      "4) Restart, save everything first.\n"
      "      Press any option (1, 2, 3 or 4) to continue.\n";
  EXPECT_EQ(session.ScreenText().substr(0, expected.size()), expected);
  // The quotation keeps its trailing blank on the screen.
  EXPECT_EQ(session.host.screen.RowText(2).substr(0, 15), "- Orrin Vastle ");
}

TEST(CrashScreen, ExitShutsDownAndEnds) {
  Session session;
  core::System sys(session.host);
  MakeWorkFolders(sys);
  session.frontend.Type("1");
  EXPECT_EQ(boot::HandleCrash(sys, 5), 0);
  // Choice 1 removes both work folders, and with nothing saved no CRASH folder appears.
  EXPECT_FALSE(session.HostExists("ARR"));
  EXPECT_FALSE(session.HostExists("TEMP"));
  EXPECT_FALSE(session.HostExists("CRASH"));
}

TEST(CrashScreen, SavingChoicesCopyTheWorkFoldersFirst) {
  for (const char* key : {"2", "4"}) {
    Session session;
    core::System sys(session.host);
    MakeWorkFolders(sys);
    session.frontend.Type(key);
    // The two choices part only at the end: 2 returns 0, while 4 leaves through the exception. The
    // copy must exist either way, so it has to be made before the restart.
    if (key[0] == '2') {
      EXPECT_EQ(boot::HandleCrash(sys, 5), 0);
    } else {
      EXPECT_THROW((void)boot::HandleCrash(sys, 5), scripted::ExecRequested);
    }
    const auto saved = session.root / "CRASH" / "12-21-2026_10-00-00";
    // The file was opened as scratch.tmp, but its name on the host is in capitals.
    EXPECT_TRUE(std::filesystem::exists(saved / "TEMP" / "SCRATCH.TMP")) << key;
    EXPECT_TRUE(std::filesystem::is_directory(saved / "ARR")) << key;
  }
}

TEST(CrashScreen, RestartStartsBinHalvoAfresh) {
  Session session;
  core::System sys(session.host);
  MakeWorkFolders(sys);
  session.frontend.Type("3");
  try {
    (void)boot::HandleCrash(sys, 5);
    // Reached only if HandleCrash returns, since a restart leaves through the exception.
    FAIL() << "restart did not exec";
  } catch (const scripted::ExecRequested& exec) {
    EXPECT_EQ(exec.host_path, (session.root / "BIN/HALVO").string());
  }
  // A restart does not shut down: the work folders are still there.
  EXPECT_TRUE(session.HostExists("TEMP"));
}

}  // namespace
