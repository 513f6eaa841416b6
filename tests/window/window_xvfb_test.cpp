// The real binary in a window on a virtual X server: it boots, xdotool types
// the first login and "ver", a program draws in mode 13h, and every pixel of
// the window is the scripted front end's picture of the same screen, scaled
// as the window scales it. Closing the window ends the run with the
// shutdown. Skipped where Xvfb or xdotool is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "frontend/window/picture.h"
#include "run_program.h"
#include "services/screenshot.h"
#include "support/x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kXdotool = "/usr/bin/xdotool";

// The state trace is off in both runs, so a program's drawing stays.
const std::map<std::string, std::string> kTraceOff = {{"HALVO_TRACE", "off"}};

class WindowOnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::access(kXdotool, X_OK) != 0) return;
    display_ = std::make_unique<test_support::XDisplay>();
  }

  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    if (!display_ || !display_->started()) GTEST_SKIP() << "no Xvfb or xdotool on this machine";
  }

  void TearDown() override {
    if (halvo_.pid > 0) window_test::WaitFor(halvo_.pid, 0);
  }

  // Lays out an installation as scripts/make-root does.
  void Install(const std::filesystem::path& folder) {
    const auto made = window_test::Start(
        "/bin/bash", {std::string(HALVO_SOURCE_DIR) + "/scripts/make-root", folder.string()},
        folder, window_test::EnvironmentWith({{"HALVO_BUILD_BIN", HALVO_BIN_DIR}}),
        scratch_.path());
    ASSERT_EQ(window_test::WaitFor(made.pid, 60), 0) << window_test::ReadAll(made.err);
  }

  // Copies a host file into the virtual file system of an installation.
  void Put(const std::filesystem::path& folder, const std::filesystem::path& host_file,
           const std::string& path) {
    const auto put = window_test::Start(std::string(HALVO_BIN_DIR) + "/hlvfs",
                                        {"-C", folder.string(), "put", host_file.string(), path},
                                        folder, window_test::EnvironmentWith({}), scratch_.path());
    ASSERT_EQ(window_test::WaitFor(put.pid, 20), 0) << window_test::ReadAll(put.err);
  }

  // BIN/HALVO --window started in the installation of root_.
  void StartHalvo(const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> environment = extra;
    environment["DISPLAY"] = display_->name();
    environment["WAYLAND_DISPLAY"] = "";
    environment["SDL_VIDEODRIVER"] = "";
    environment["HALVO_FRONTEND"] = "";
    halvo_ = window_test::Start((root_.path() / "BIN/HALVO").string(), {"--window"}, root_.path(),
                                window_test::EnvironmentWith(environment), scratch_.path());
    window_ = FindWindow(std::chrono::seconds(20));
    ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << window_test::ReadAll(halvo_.err);
  }

  unsigned long FindWindow(Clock::duration patience) const {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      if (const unsigned long found = display_->WindowOf(halvo_.pid)) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  // The window's pixels that differ from the picture as the window scales it
  // (all of them when the window cannot be read).
  long Differences(const services::RgbaImage& picture) const {
    const std::optional<services::RgbaImage> shot = display_->Shot(window_);
    if (!shot) return -1;
    const window::PictureRect fit = window::FitPicture(shot->width, shot->height);
    long wrong = 0;
    for (int y = 0; y < shot->height; ++y) {
      for (int x = 0; x < shot->width; ++x) {
        const std::uint8_t* shown =
            &shot->pixels[(static_cast<std::size_t>(y) * shot->width + x) * 4];
        std::uint8_t expected[3] = {0, 0, 0};
        if (x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height) {
          const int px = (x - fit.x) * picture.width / fit.width;
          const int py = (y - fit.y) * picture.height / fit.height;
          const std::uint8_t* p =
              &picture.pixels[(static_cast<std::size_t>(py) * picture.width + px) * 4];
          std::copy(p, p + 3, expected);
        }
        if (!std::equal(expected, expected + 3, shown)) ++wrong;
      }
    }
    return wrong;
  }

  // Waits until the window shows one of the pictures; the fewest wrong
  // pixels seen when it never does.
  long WaitForPicture(const std::vector<services::RgbaImage>& pictures, Clock::duration patience) {
    const auto deadline = Clock::now() + patience;
    long best = -1;
    for (;;) {
      for (const auto& picture : pictures) {
        const long wrong = Differences(picture);
        if (wrong == 0) return 0;
        if (wrong > 0 && (best < 0 || wrong < best)) best = wrong;
      }
      if (Clock::now() >= deadline) return best;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }

  void Xdotool(const std::vector<std::string>& arguments) {
    const auto run = window_test::Start(
        kXdotool, arguments, scratch_.path(),
        window_test::EnvironmentWith({{"DISPLAY", display_->name()}}), scratch_.path());
    ASSERT_EQ(window_test::WaitFor(run.pid, 30), 0) << "xdotool " << arguments.front();
  }

  // Types a line as a person does: its characters, then Enter.
  void TypeLine(const std::string& line) {
    if (!line.empty()) Xdotool({"type", "--delay", "15", line});
    Xdotool({"key", "Return"});
  }

  // The text screen a scripted run shows when its keys are used up, in the
  // cursor's two phases.
  static std::vector<services::RgbaImage> ScriptedPictures(const std::vector<std::string>& lines,
                                                           bool state_trace = true) {
    scripted::Session session(services::Machine::FromHost());
    session.host.state_trace = state_trace;
    session.frontend.set_idle_poll_limit(1000);
    for (const std::string& line : lines) session.frontend.Type(line);
    try {
      (void)session.Run();
    } catch (const scripted::ScriptExhausted&) {
    }
    return {services::RenderRgba(session.host.screen, {true, true}),
            services::RenderRgba(session.host.screen, {true, false})};
  }

  static inline std::unique_ptr<test_support::XDisplay> display_;

  scripted::TempFolder root_{"halvo-window-root"};
  scripted::TempFolder scratch_{"halvo-window-out"};
  window_test::Started halvo_;
  unsigned long window_ = 0;
};

TEST_F(WindowOnXvfb, BootsTakesTheLoginAndVerAndShowsTheScriptedScreen) {
  Install(root_.path());
  StartHalvo();
  // The first run asks for the root user.
  EXPECT_EQ(WaitForPicture(ScriptedPictures({}), std::chrono::seconds(40)), 0)
      << "the login screen";
  Xdotool({"windowfocus", "--sync", std::to_string(window_)});
  TypeLine(std::string(scripted::kRootName));
  TypeLine(std::string(scripted::kRootPassword));
  TypeLine(std::string(scripted::kRootPassword));
  TypeLine("ver");
  EXPECT_EQ(WaitForPicture(ScriptedPictures({scripted::FirstBootKeys(), "ver\r"}),
                           std::chrono::seconds(20)),
            0)
      << "the prompt after ver";
  display_->AskToClose(window_);
  EXPECT_EQ(window_test::WaitFor(halvo_.pid, 20), 0) << window_test::ReadAll(halvo_.err);
  halvo_.pid = -1;
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "ARR")) << "the shutdown ran";
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "TEMP")) << "the shutdown ran";
}

TEST_F(WindowOnXvfb, AProgramsPictureInMode13) {
  // A program that draws and then runs on, so that the drawing stays.
  const std::string source =
      "res \"QB13\"\r\nline 10, 150, 60, 190, 4, \"b\"\r\ncirc 250, 170, 20, 258\r\n"
      "pset 160, 170, 300\r\nline 100, 20, 220, 90, 14, \"bf\"\r\ntop:\r\njmp top\r\n";
  {
    std::ofstream file(scratch_.path() / "art.txt", std::ios::binary);
    file << source;
  }
  Install(root_.path());
  Put(root_.path(), scratch_.path() / "art.txt", "art");
  StartHalvo(kTraceOff);
  ASSERT_EQ(WaitForPicture(ScriptedPictures({}), std::chrono::seconds(40)), 0)
      << "the login screen";
  Xdotool({"windowfocus", "--sync", std::to_string(window_)});
  TypeLine(std::string(scripted::kRootName));
  TypeLine(std::string(scripted::kRootPassword));
  TypeLine(std::string(scripted::kRootPassword));
  TypeLine("compile art");
  TypeLine("art");

  // The scripted run of the same keys, with the same source placed first.
  scripted::Session session(services::Machine::FromHost());
  session.host.state_trace = false;
  session.frontend.set_idle_poll_limit(1000);
  session.frontend.Type(scripted::FirstBootKeys());
  session.frontend.TypeLine("compile art");
  session.frontend.TypeLine("art");
  Install(session.root);
  Put(session.root, scratch_.path() / "art.txt", "art");
  try {
    (void)session.Run();
  } catch (const scripted::ScriptExhausted&) {
  }
  ASSERT_EQ(session.host.screen.vga().mode(), services::VideoMode::kVga13);
  const services::RgbaImage picture = services::RenderRgba(session.host.screen);
  ASSERT_EQ(picture.width, 320);
  long drawn = 0;
  for (std::size_t at = 0; at < picture.pixels.size(); at += 4) {
    if (picture.pixels[at] || picture.pixels[at + 1] || picture.pixels[at + 2]) ++drawn;
  }
  ASSERT_GT(drawn, 8000) << "the filled box alone covers 121 x 71 pixels";
  EXPECT_EQ(WaitForPicture({picture}, std::chrono::seconds(20)), 0) << "the program's drawing";
  // Closing ends the running program and the run, with the shutdown.
  display_->AskToClose(window_);
  EXPECT_EQ(window_test::WaitFor(halvo_.pid, 20), 0) << window_test::ReadAll(halvo_.err);
  halvo_.pid = -1;
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "TEMP")) << "the shutdown ran";
}

}  // namespace
