// Without a display, "--window" ends at once: one line on stderr, status 1,
// nothing sent to the terminal and nothing made in the installation folder
// but the lock file that keeps a second HALVO out of it.

#include <gtest/gtest.h>

#include <algorithm>

#include "boot/run_lock.h"
#include "frontend/scripted/temp_folder.h"
#include "run_program.h"

namespace {

TEST(WindowWithoutDisplay, EndsAtOnceWithOneLineAndStatusOne) {
  struct Case {
    const char* how;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
  };
  const std::map<std::string, std::string> no_display = {
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"HALVO_FRONTEND", ""}};
  std::map<std::string, std::string> chosen_by_variable = no_display;
  chosen_by_variable["HALVO_FRONTEND"] = "window";
  std::map<std::string, std::string> display_gone = no_display;
  display_gone["DISPLAY"] = ":987";  // no X server there
  const std::vector<Case> cases = {
      {"--window", {"--window"}, no_display},
      {"HALVO_FRONTEND=window", {}, chosen_by_variable},
      {"a display that is not there", {"--window"}, display_gone},
  };
  for (const Case& row : cases) {
    scripted::TempFolder root("halvo-window");
    scripted::TempFolder scratch("halvo-window-out");
    const auto started =
        window_test::Start(std::string(HALVO_BIN_DIR) + "/halvo", row.arguments, root.path(),
                           window_test::EnvironmentWith(row.environment), scratch.path());
    EXPECT_EQ(window_test::WaitFor(started.pid, 10), 1) << row.how;
    const std::string err = window_test::ReadAll(started.err);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << row.how << ": " << err;
    EXPECT_EQ(err.rfind("halvo: ", 0), 0u) << row.how << ": " << err;
    EXPECT_EQ(window_test::ReadAll(started.out), "") << row.how;
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
      made.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(made, std::vector<std::string>{std::string(boot::kRunLockName)})
        << row.how << ": the run never began";
  }
}

}  // namespace
