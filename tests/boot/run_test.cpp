#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "boot/startup.h"
#include "core/system.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

using scripted::Session;

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Shutdown, RemovesTheWorkFoldersAndKeepsTheDebugLog) {
  Session session;
  core::System sys(session.host);
  scripted::MakeWorkFolders(sys);
  {
    auto f = sys.files().Open("ARR/12345678.ARR", services::OpenMode::kOutput);
    f.Write("data");
  }
  {
    auto f = sys.files().Open("TEMP/NOEXT", services::OpenMode::kOutput);
    f.Write("data");
  }
  boot::WriteDebugLog(sys, "first");
  boot::WriteDebugLog(sys, "second");
  boot::ShutdownSystem(sys);
  EXPECT_FALSE(session.HostExists("ARR"));
  EXPECT_FALSE(session.HostExists("TEMP"));
  EXPECT_TRUE(session.HostExists("HLVFS"));
  EXPECT_EQ(ReadHostFile(session.root / "DEBUG.TXT"), "first\r\nsecond\r\n");
}

TEST(Shutdown, GoesOnWhenTheFoldersAreAlreadyGone) {
  Session session;
  core::System sys(session.host);
  EXPECT_NO_THROW(boot::ShutdownSystem(sys));
  EXPECT_FALSE(session.HostExists("ARR"));
  EXPECT_FALSE(session.HostExists("TEMP"));
}

TEST(DebugLog, KillDebugRemovesTheOldLog) {
  Session session;
  core::System sys(session.host);
  boot::WriteDebugLog(sys, "old run");
  boot::WriteDebugLog(sys, "KillDebug");
  EXPECT_FALSE(session.HostExists("DEBUG.TXT"));
}

}  // namespace

namespace {

TEST(WholeRun, StartsWithoutWorkFoldersAndEndsAtOnce) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  session.frontend.TypeLine("exit");
  EXPECT_EQ(session.Run(), 0);
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  EXPECT_FALSE(session.HostExists("ARR"));
  EXPECT_FALSE(session.HostExists("TEMP"));
  EXPECT_TRUE(session.HostExists("HLVFS"));
}

TEST(WholeRun, RebootRunsTheWholeStartAgain) {
  Session session;
  session.frontend.Type(scripted::FirstBootKeys());
  session.frontend.TypeLine("reboot");
  session.frontend.Type(scripted::LoginKeys());
  session.frontend.TypeLine("exit");
  EXPECT_EQ(session.Run(), 0);
  EXPECT_EQ(session.frontend.keys_left(), 0u);
  EXPECT_FALSE(session.HostExists("TEMP"));
}

TEST(WholeRun, RunningOutOfKeysFailsInsteadOfHanging) {
  Session session;
  EXPECT_THROW((void)session.Run(), scripted::ScriptExhausted);
}

}  // namespace
