/*
 * Checks how a run starts and ends, using a temporary host folder: which folders shutdown deletes,
 * what the debug log holds and what status comes back. The shutdown and log tests call the boot
 * functions on a System they build themselves, while the whole runs enter through Session::Run or
 * boot::RunHalvo. Those runs block until they end, so their keys must be queued first. When the
 * keys are used up, ScriptedFrontend throws ScriptExhausted, and ClosingFrontend throws
 * EndRequested, which RunHalvo turns into status 0.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "boot/startup.h"
#include "core/system.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "services/frontend.h"

namespace {

using scripted::Session;

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison. Binary mode keeps each \r\n as it is on disk.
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
    // The inner block ends f before ShutdownSystem has to remove the folder that holds its file.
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
  // This text acts as a command: the old log goes, and the text itself is not logged, or the file
  // would exist again.
  boot::WriteDebugLog(sys, "KillDebug");
  EXPECT_FALSE(session.HostExists("DEBUG.TXT"));
}

// A user who closes the program's window once the typed keys are used up.
class ClosingFrontend : public scripted::ScriptedFrontend {
 public:
  std::string PollKey() override {
    // The check has to come before the base call, which would end an empty script with
    // ScriptExhausted.
    if (keys_left() == 0) throw services::EndRequested{};
    return ScriptedFrontend::PollKey();
  }
  std::string WaitKey() override {
    if (keys_left() == 0) throw services::EndRequested{};
    return ScriptedFrontend::WaitKey();
  }
};

TEST(EndRequested, ClosingTheWindowShutsDownAndEndsWithStatusZero) {
  struct Case {
    const char* where;
    const char* line;
  };
  // At the prompt (a wait for a key) and in the editor (a poll).
  for (const Case& row : {Case{"prompt", "md keep"}, Case{"editor", "edit"}}) {
    scripted::TempFolder root;
    ClosingFrontend frontend;
    services::Host host(frontend, root.path(), {640, 7168});
    // The screen belongs to host, so the frontend can be attached only after host is built.
    frontend.Attach(host.screen);
    frontend.Type(scripted::FirstBootKeys());
    frontend.TypeLine(row.line);
    EXPECT_EQ(boot::RunHalvo(host), 0) << row.where;
    EXPECT_FALSE(std::filesystem::exists(root.path() / "ARR")) << row.where;
    EXPECT_FALSE(std::filesystem::exists(root.path() / "TEMP")) << row.where;
    EXPECT_TRUE(std::filesystem::exists(root.path() / "HLVFS")) << row.where;
  }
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
  // The second start is fed LoginKeys, not FirstBootKeys. The empty queue at the end shows that
  // both starts read their keys.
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
