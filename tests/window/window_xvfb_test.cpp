// The real binary in a window on a virtual X server: it boots, xdotool types
// the first login and "ver", a program draws in mode 13h, and every pixel of
// the window is the scripted front end's picture of the same screen, scaled
// as the window scales it. Closing the window ends the run with the
// shutdown. Skipped where Xvfb or xdotool is not installed.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "frontend/window/picture.h"
#include "run_program.h"
#include "services/screenshot.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// The state trace is off in both runs, so a program's drawing stays.
const std::map<std::string, std::string> kTraceOff = {{"HALVO_TRACE", "off"}};

class WindowOnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::access(kXvfb, X_OK) != 0 || ::access(kXdotool, X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb_pid_ = ::fork();
    if (xvfb_pid_ == 0) {
      ::close(fds[0]);
      std::freopen("/dev/null", "w", stderr);
      const std::string fd = std::to_string(fds[1]);
      ::execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number it chose once it takes clients.
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    if (::poll(&ready, 1, 10'000) > 0 && ::read(fds[0], number, sizeof number - 1) > 0) {
      display_name_ = ":" + std::to_string(std::atoi(number));
      display_ = XOpenDisplay(display_name_.c_str());
    }
    ::close(fds[0]);
  }

  static void TearDownTestSuite() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (xvfb_pid_ > 0) {
      ::kill(xvfb_pid_, SIGTERM);
      ::waitpid(xvfb_pid_, nullptr, 0);
    }
    xvfb_pid_ = -1;
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no Xvfb or xdotool on this machine";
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
    environment["DISPLAY"] = display_name_;
    environment["WAYLAND_DISPLAY"] = "";
    environment["SDL_VIDEODRIVER"] = "";
    environment["HALVO_FRONTEND"] = "";
    halvo_ = window_test::Start((root_.path() / "BIN/HALVO").string(), {"--window"}, root_.path(),
                                window_test::EnvironmentWith(environment), scratch_.path());
    window_ = FindWindow(std::chrono::seconds(20));
    ASSERT_NE(window_, 0u) << "no window named Halvo appeared; stderr: "
                           << window_test::ReadAll(halvo_.err);
  }

  static Window FindWindow(Clock::duration patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          char* name = nullptr;
          if (XFetchName(display_, children[i], &name) && name) {
            if (std::string(name) == "Halvo") found = children[i];
            XFree(name);
          }
        }
        if (children) XFree(children);
      }
      if (found) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, found, &attributes) &&
            attributes.map_state == IsViewable)
          return found;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  // The window's pixels that differ from the picture as the window scales it
  // (all of them when the window cannot be read).
  long Differences(const services::RgbaImage& picture) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window_, &attributes)) return -1;
    XImage* image =
        XGetImage(display_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return -1;
    const window::PictureRect fit = window::FitPicture(attributes.width, attributes.height);
    long wrong = 0;
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const unsigned shown = ((pixel & image->red_mask) >> 16) << 16 |
                               ((pixel & image->green_mask) >> 8) << 8 | (pixel & image->blue_mask);
        unsigned expected = 0;
        if (x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height) {
          const int px = (x - fit.x) * picture.width / fit.width;
          const int py = (y - fit.y) * picture.height / fit.height;
          const std::uint8_t* p =
              &picture.pixels[(static_cast<std::size_t>(py) * picture.width + px) * 4];
          expected = p[0] << 16 | p[1] << 8 | p[2];
        }
        if (shown != expected) ++wrong;
      }
    }
    XDestroyImage(image);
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
    const auto run = window_test::Start(kXdotool, arguments, scratch_.path(),
                                        window_test::EnvironmentWith({{"DISPLAY", display_name_}}),
                                        scratch_.path());
    ASSERT_EQ(window_test::WaitFor(run.pid, 30), 0) << "xdotool " << arguments.front();
  }

  // Types a line as a person does: its characters, then Enter.
  void TypeLine(const std::string& line) {
    if (!line.empty()) Xdotool({"type", "--delay", "15", line});
    Xdotool({"key", "Return"});
  }

  // Asks the window to close, as its close button does.
  void CloseWindow() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XFlush(display_);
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

  static inline pid_t xvfb_pid_ = -1;
  static inline std::string display_name_;
  static inline Display* display_ = nullptr;

  scripted::TempFolder root_{"halvo-window-root"};
  scripted::TempFolder scratch_{"halvo-window-out"};
  window_test::Started halvo_;
  Window window_ = 0;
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
  CloseWindow();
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
  CloseWindow();
  EXPECT_EQ(window_test::WaitFor(halvo_.pid, 20), 0) << window_test::ReadAll(halvo_.err);
  halvo_.pid = -1;
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "TEMP")) << "the shutdown ran";
}

}  // namespace
