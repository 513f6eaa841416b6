// The real binary in real terminal emulators on a virtual X server, as a
// person sees it: xterm showing sixel graphics (started as a VT340 with 256
// colour registers) and kitty showing its own graphics protocol. Each run
// boots a fresh installation; the graphic boot screen, read back out of the
// window's screenshot, must be the scripted front end's picture of the same
// screen pixel for pixel at the VGA's own resolution; the text screen after
// it must read back as the scripted text; keys typed into the window must
// log in and run a mode 13h program whose drawing must match too. Pictures
// seen are written to test-output/real_terminals/ beside the build's bin
// folder. Skipped where Xvfb, xdotool or the terminal is not installed.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "boot/startup.h"
#include "frontend/scripted/boot_keys.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "real_terminals/picture_match.h"
#include "services/cp437.h"
#include "services/screenshot.h"
#include "support/x_display.h"
#include "window/run_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using real_terminal::Rect;
using services::RgbaImage;

constexpr const char* kXdotool = "/usr/bin/xdotool";

// The terminal's size in cells: wide and tall enough for the picture at
// twice the VGA's 320 pixels, so that every source pixel is a block of
// shown pixels and reads back from the block's centre.
constexpr int kColumns = 110;
constexpr int kRows = 40;
// The terminals' own background: a colour in none of the pictures, so that
// what is not background is the picture (or what was left over).
constexpr std::uint32_t kBackground = 0xFF00FF;
constexpr const char* kBackgroundName = "#ff00ff";

// How far the picture read back may be from the scripted one. The source
// pixels are read at the centre of their blocks, so a crisp picture comes
// back exactly up to the terminal's colour precision: sixel colours are
// given in whole percent (at most half a percent off per channel) and kitty
// takes 8-bit RGB as it is, both far below 0.01. A picture that is coarser
// than the VGA's pixels, smoothed, or shifted by a pixel mixes neighbouring
// pixels and lands well above 0.05 on these pictures.
constexpr double kRmseBound = 0.02;

// The program the drawing is made with: it draws, then draws its last line
// again and again, so the picture stays the same while the screen keeps
// being drawn on.
constexpr std::string_view kArtSource =
    "res \"QB13\"\r\nline 10, 150, 60, 190, 4, \"b\"\r\ncirc 250, 170, 20, 258\r\n"
    "pset 160, 170, 300\r\nline 100, 20, 220, 90, 14, \"bf\"\r\n"
    "top:\r\nline 0, 0, 319, 199, 10\r\njmp top\r\n";

// The boot log line written just before the boot screen gives way to text.
constexpr std::string_view kTextModeLogLine = "Changing to text resolution";

struct TerminalKind {
  std::string name;
  std::string program;
  // Its arguments to run command in kColumns x kRows cells on kBackground,
  // keeping every byte the command sends in the file log; control is a
  // socket path for reading the text back, where it has one.
  std::vector<std::string> (*arguments)(const std::string& command, const std::string& log,
                                        const std::string& control);
  std::map<std::string, std::string> environment;
};

// clang-format off
std::vector<std::string> XtermArguments(const std::string& command, const std::string& log,
                                        const std::string&) {
  return {"-ti", "vt340",
          "-xrm", "*decTerminalID: vt340",
          "-xrm", "*numColorRegisters: 256",
          "-xrm", "*maxGraphicSize: 2048x2048",
          // F12 writes the screen's text to a file in the working folder.
          "-xrm", "*VT100.translations: #override <Key>F12: dump-html()",
          "-bg", kBackgroundName,
          "-geometry", std::to_string(kColumns) + "x" + std::to_string(kRows) + "+0+0",
          "-l", "-lf", log,
          "-e", "/bin/sh", "-c", command};
}

std::vector<std::string> KittyArguments(const std::string& command, const std::string& log,
                                        const std::string& control) {
  return {"--config", "NONE",
          "-o", "linux_display_server=x11",
          "-o", "allow_remote_control=yes",
          "--listen-on", "unix:" + control,
          "-o", "remember_window_size=no",
          "-o", "initial_window_width=" + std::to_string(kColumns) + "c",
          "-o", "initial_window_height=" + std::to_string(kRows) + "c",
          "-o", std::string("background=") + kBackgroundName,
          "--dump-bytes", log,
          "/bin/sh", "-c", command};
}
// clang-format on

void PrintTo(const TerminalKind& kind, std::ostream* out) {
  *out << kind.name;
}

// Notes the graphic screen at every wait while mode 13h is up.
class Camera : public scripted::ScriptedFrontend {
 public:
  void Sleep(double seconds) override {
    if (screen && screen->vga().mode() == services::VideoMode::kVga13) {
      shots.push_back(services::RenderRgba(*screen));
    }
    ScriptedFrontend::Sleep(seconds);
  }
  const services::Screen* screen = nullptr;
  std::vector<RgbaImage> shots;
};

// The screen's text as UTF-8 lines, trailing blanks dropped.
std::vector<std::string> TextLines(const services::Screen& screen) {
  std::vector<std::string> lines;
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string line;
    for (const char byte : screen.RowText(row)) {
      line += services::Cp437ToUtf8(static_cast<std::uint8_t>(byte));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// Lines as one text, the blank lines at the end dropped.
std::string Joined(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// The text of xterm's screen dump: the lines of its <pre>, tags dropped.
std::string TextOfDump(const std::string& dump) {
  const auto begin = dump.find("<pre>");
  const auto end = dump.find("</pre>");
  if (begin == std::string::npos || end == std::string::npos) return {};
  std::string body =
      std::regex_replace(dump.substr(begin + 5, end - begin - 5), std::regex("<[^>]*>"), "");
  for (const auto& [entity, text] : std::initializer_list<std::pair<std::string, std::string>>{
           {"&lt;", "<"},
           {"&gt;", ">"},
           {"&quot;", "\""},
           {"&#39;", "'"},
           {"&amp;", "&"},
           // Blank cells come as no-break spaces.
           {"\u00a0", " "}}) {
    for (auto at = body.find(entity); at != std::string::npos; at = body.find(entity, at + 1)) {
      body.replace(at, entity.size(), text);
    }
  }
  return body;
}

fs::path OutputFolder() {
  const fs::path out = fs::path(HALVO_BIN_DIR) / ".." / "test-output" / "real_terminals";
  fs::create_directories(out);
  return out;
}

class RealTerminal : public ::testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    if (::access(kXdotool, X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    if (::access(GetParam().program.c_str(), X_OK) != 0) {
      GTEST_SKIP() << GetParam().program << " is not installed";
    }
    display_ = std::make_unique<test_support::XDisplay>();
    if (!display_->started()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  }

  void TearDown() override {
    if (terminal_.pid > 0) {
      ::kill(terminal_.pid, SIGTERM);
      window_test::WaitFor(terminal_.pid, 10);
    }
    display_.reset();
  }

  // A program run to its end with its output, in a scratch folder of its own.
  window_test::Started Run(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& folder, std::map<std::string, std::string> changes,
                           double seconds, int* status) {
    const fs::path scratch = scratch_.path() / ("run-" + std::to_string(++runs_));
    fs::create_directories(scratch);
    changes["DISPLAY"] = display_->name();
    const auto started = window_test::Start(program, arguments, folder,
                                            window_test::EnvironmentWith(changes), scratch);
    *status = window_test::WaitFor(started.pid, seconds);
    return started;
  }

  // Lays out an installation as scripts/make-root does, with the drawing
  // program in its virtual file system.
  void Install(const fs::path& folder) {
    int status = -1;
    const auto made =
        Run("/bin/bash", {std::string(HALVO_SOURCE_DIR) + "/scripts/make-root", folder}, folder,
            {{"HALVO_BUILD_BIN", HALVO_BIN_DIR}}, 60, &status);
    ASSERT_EQ(status, 0) << window_test::ReadAll(made.err);
    const fs::path source = scratch_.path() / "art.txt";
    std::ofstream(source, std::ios::binary) << kArtSource;
    const auto put =
        Run(std::string(HALVO_BIN_DIR) + "/hlvfs",
            {"-C", folder.string(), "put", source.string(), "art"}, folder, {}, 20, &status);
    ASSERT_EQ(status, 0) << window_test::ReadAll(put.err);
  }

  void StartTerminal() {
    const TerminalKind& kind = GetParam();
    const fs::path folder = scratch_.path() / "terminal";
    fs::create_directories(folder);
    control_ = (scratch_.path() / "control").string();
    std::map<std::string, std::string> changes = kind.environment;
    changes["DISPLAY"] = display_->name();
    // Each run gets what the terminal tells it, not what the test was given.
    for (const char* name : {"TERM", "COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID",
                             "WAYLAND_DISPLAY", "HALVO_FRONTEND", "TMUX"}) {
      changes[name] = "";
    }
    // A drawing program's pictures without the state shown over them.
    changes["HALVO_TRACE"] = "off";
    const std::string command = "cd '" + root_.path().string() + "' && exec ./BIN/HALVO";
    log_ = scratch_.path() / "sent.bytes";
    terminal_ = window_test::Start(kind.program, kind.arguments(command, log_, control_), folder,
                                   window_test::EnvironmentWith(changes), folder);
    const auto deadline = Clock::now() + 30s;
    while (!window_ && Clock::now() < deadline) {
      window_ = display_->WindowOf(terminal_.pid);
      if (!window_) std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window_, 0u) << kind.name << " opened no window; its errors:\n"
                           << window_test::ReadAll(terminal_.err);
  }

  bool BootLogSays(std::string_view text) const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(root_.path() / "TEMP", ignored)) {
      if (window_test::ReadAll(entry.path()).find(text) != std::string::npos) return true;
    }
    return false;
  }

  void Xdotool(const std::vector<std::string>& arguments) {
    int status = -1;
    (void)Run(kXdotool, arguments, scratch_.path(), {}, 30, &status);
    ASSERT_EQ(status, 0) << "xdotool " << arguments.front();
  }

  // Types a line as a person does: its characters, then Enter.
  void TypeLine(const std::string& line) {
    if (!line.empty()) Xdotool({"type", "--delay", "20", line});
    Xdotool({"key", "Return"});
  }

  // The terminal's screen as text lines, read back through the terminal's
  // own means: xterm's screen dump, kitty's remote control.
  std::vector<std::string> ReadText() {
    int status = -1;
    if (GetParam().name == "kitty") {
      const auto got = Run(GetParam().program, {"@", "--to", "unix:" + control_, "get-text"},
                           scratch_.path(), {}, 20, &status);
      return status == 0 ? SplitLines(window_test::ReadAll(got.out)) : std::vector<std::string>{};
    }
    const fs::path folder = scratch_.path() / "terminal";
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".xhtml") fs::remove(entry.path());
    }
    Xdotool({"windowfocus", "--sync", std::to_string(window_)});
    Xdotool({"key", "F12"});
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xhtml") continue;
        const std::string dump = window_test::ReadAll(entry.path());
        if (dump.find("</html>") != std::string::npos) return SplitLines(TextOfDump(dump));
      }
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }

  // Waits until the terminal's text is the lines (blank lines at the end
  // aside); the text last read, as one text, when it never is.
  std::string WaitForText(const std::vector<std::string>& lines, Clock::duration patience) {
    const std::string wanted = Joined(lines);
    const auto deadline = Clock::now() + patience;
    for (;;) {
      const std::string seen = Joined(ReadText());
      if (seen == wanted || Clock::now() >= deadline) return seen;
      std::this_thread::sleep_for(200ms);
    }
  }

  struct Sighting {
    double rmse = 1;
    std::size_t picture = 0;  // the nearest of the pictures
    RgbaImage shot;
    Rect rect;
    RgbaImage read_back;
  };

  // The window's picture read back at 320 x 200, and how far it is from the
  // nearest of the pictures.
  std::optional<Sighting> Look(const std::vector<RgbaImage>& pictures) const {
    std::optional<RgbaImage> shot = display_->Shot(window_);
    if (!shot) return std::nullopt;
    const std::optional<Rect> rect = real_terminal::BoundsOfOther(*shot, kBackground);
    if (!rect || rect->width < 320 || rect->height < 200) return std::nullopt;
    Sighting seen{1, 0, std::move(*shot), *rect, {}};
    seen.read_back = real_terminal::SampleCentres(seen.shot, *rect, 320, 200);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const double rmse = real_terminal::Rmse(seen.read_back, pictures[i]);
      if (rmse < seen.rmse) {
        seen.rmse = rmse;
        seen.picture = i;
      }
    }
    return seen;
  }

  // Looks at the window until it shows one of the pictures, or until done()
  // has held for a while; the closest sighting.
  Sighting WatchFor(const std::vector<RgbaImage>& pictures, Clock::duration patience,
                    const std::function<bool()>& done) {
    const auto deadline = Clock::now() + patience;
    std::optional<Clock::time_point> done_at;
    Sighting best;
    while (Clock::now() < deadline) {
      std::optional<Sighting> seen = Look(pictures);
      if (seen && seen->rmse < best.rmse) best = std::move(*seen);
      if (best.rmse <= kRmseBound) break;
      if (!done_at && done()) done_at = Clock::now();
      // The terminal may still be drawing what it was sent.
      if (done_at && Clock::now() - *done_at > 3s) break;
      std::this_thread::sleep_for(20ms);
    }
    return best;
  }

  void Save(const Sighting& seen, const std::string& what) const {
    const fs::path out = OutputFolder();
    const std::string prefix = GetParam().name + "-" + what;
    std::printf("%s: RMSE %.4f, picture %d x %d at %d,%d in a %d x %d window\n", prefix.c_str(),
                seen.rmse, seen.rect.width, seen.rect.height, seen.rect.x, seen.rect.y,
                seen.shot.width, seen.shot.height);
    std::fflush(stdout);  // before the next fork copies what is still buffered
    EXPECT_TRUE(services::WritePng(seen.shot, out / (prefix + "-window.png")));
    EXPECT_TRUE(services::WritePng(seen.read_back, out / (prefix + "-320x200.png")));
  }

  // The picture fills the largest whole multiple of 320 x 240 that the
  // cells above the last row hold, centred there.
  void ExpectFullResolutionCentred(const Sighting& seen) const {
    const int width = seen.shot.width, height = seen.shot.height;
    const int cell_width = width / kColumns, cell_height = height / kRows;
    const int factor = std::min(kColumns * cell_width / 320, (kRows - 1) * cell_height / 240);
    EXPECT_EQ(seen.rect.width, factor * 320) << "the window is " << width << " x " << height;
    EXPECT_EQ(seen.rect.height, factor * 240) << "the window is " << width << " x " << height;
    const int left = seen.rect.x, right = width - seen.rect.x - seen.rect.width;
    const int top = seen.rect.y, bottom = height - cell_height - seen.rect.y - seen.rect.height;
    EXPECT_LE(std::abs(left - right), cell_width + 4) << "left " << left << ", right " << right;
    EXPECT_LE(std::abs(top - bottom), cell_height + 4) << "top " << top << ", bottom " << bottom;
  }

  // No pixel of a picture is left: the text screen is grey text on black
  // cells, the rest the terminal's background.
  void ExpectOnlyGreyText() const {
    const std::optional<RgbaImage> shot = display_->Shot(window_);
    ASSERT_TRUE(shot);
    long coloured = 0;
    for (int y = 0; y < shot->height; ++y) {
      for (int x = 0; x < shot->width; ++x) {
        const std::uint32_t pixel = real_terminal::PixelAt(*shot, x, y);
        if (pixel == kBackground) continue;
        const int r = pixel >> 16, g = (pixel >> 8) & 255, b = pixel & 255;
        if (std::max({r, g, b}) - std::min({r, g, b}) > 24) ++coloured;
      }
    }
    if (coloured > 0) {
      EXPECT_TRUE(
          services::WritePng(*shot, OutputFolder() / (GetParam().name + "-text-window.png")));
    }
    EXPECT_EQ(coloured, 0) << "pixels of colour on the text screen";
  }

  std::unique_ptr<test_support::XDisplay> display_;
  scripted::TempFolder root_{"halvo-terminal-root"};
  scripted::TempFolder scratch_{"halvo-terminal-out"};
  window_test::Started terminal_;
  unsigned long window_ = 0;
  std::string control_;
  fs::path log_;  // what the program sent to the terminal
  int runs_ = 0;
};

TEST_P(RealTerminal, BootScreenTextScreenAndADrawingAsScripted) {
  // What the scripted front end shows for the same installation: the boot
  // screen at each of its waits, the login screen, then a drawing.
  Camera camera;
  std::vector<std::string> login_text;
  {
    scripted::TempFolder folder("halvo-terminal-scripted");
    Install(folder.path());
    services::Host host(camera, folder.path(), services::Machine::FromHost());
    host.state_trace = false;
    camera.Attach(host.screen);
    camera.screen = &host.screen;
    camera.set_idle_poll_limit(1000);
    try {
      (void)boot::RunHalvo(host);
    } catch (const scripted::ScriptExhausted&) {
    }
    login_text = TextLines(host.screen);
  }
  ASSERT_EQ(camera.shots.size(), 5u) << "the boot screen's waits";
  RgbaImage drawing;
  {
    scripted::Session session(services::Machine::FromHost());
    session.host.state_trace = false;
    session.frontend.set_idle_poll_limit(1000);
    session.frontend.Type(scripted::FirstBootKeys());
    session.frontend.TypeLine("compile art");
    session.frontend.TypeLine("art");
    Install(session.root);
    try {
      (void)session.Run();
    } catch (const scripted::ScriptExhausted&) {
    }
    ASSERT_EQ(session.host.screen.vga().mode(), services::VideoMode::kVga13);
    drawing = services::RenderRgba(session.host.screen);
  }
  const fs::path out = OutputFolder();
  EXPECT_TRUE(services::WritePng(camera.shots.back(), out / "scripted-boot.png"));
  EXPECT_TRUE(services::WritePng(drawing, out / "scripted-drawing.png"));

  Install(root_.path());
  StartTerminal();

  // The boot screen at one of its stages, then at its last: its pictures
  // and bar come as changes to the picture already shown.
  const auto text_mode_next = [&] { return BootLogSays(kTextModeLogLine); };
  const Sighting boot = WatchFor(camera.shots, 90s, text_mode_next);
  Save(boot, "boot");
  ASSERT_LE(boot.rmse, kRmseBound) << "the boot screen as shown, read back at 320 x 200, is "
                                   << boot.rmse << " from the scripted one";
  ExpectFullResolutionCentred(boot);
  // (Unless that was the stage seen first.)
  if (boot.picture + 1 < camera.shots.size()) {
    const Sighting last = WatchFor({camera.shots.back()}, 60s, text_mode_next);
    Save(last, "boot-last");
    ASSERT_LE(last.rmse, kRmseBound)
        << "the boot screen's last stage as shown is " << last.rmse << " from the scripted one";
  }

  // The text screen that follows: the same text, and nothing of the picture.
  EXPECT_EQ(WaitForText(login_text, 60s), Joined(login_text));
  ExpectOnlyGreyText();

  // Keys typed into the window log in and start the program.
  Xdotool({"windowfocus", "--sync", std::to_string(window_)});
  TypeLine(std::string(scripted::kRootName));
  TypeLine(std::string(scripted::kRootPassword));
  TypeLine(std::string(scripted::kRootPassword));
  TypeLine("compile art");
  TypeLine("art");
  const Sighting drawn = WatchFor({drawing}, 60s, [] { return false; });
  Save(drawn, "drawing");
  ASSERT_LE(drawn.rmse, kRmseBound) << "the drawing as shown, read back at 320 x 200, is "
                                    << drawn.rmse << " from the scripted one";
  ExpectFullResolutionCentred(drawn);

  // The program draws on, but the picture stays the same: the terminal is
  // sent nothing.
  std::error_code ignored;
  std::uintmax_t sent = fs::file_size(log_, ignored);
  for (int wait = 0; wait < 10 && sent == 0; ++wait) {
    std::this_thread::sleep_for(100ms);
    sent = fs::file_size(log_, ignored);
  }
  ASSERT_GT(sent, 0u) << "the terminal kept no log of what it was sent";
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(fs::file_size(log_, ignored), sent) << "bytes sent while the picture stayed the same";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RealTerminal,
    ::testing::Values(
        TerminalKind{"xterm", "/usr/bin/xterm", XtermArguments, {}},
        // kitty draws with OpenGL; Xvfb has only Mesa's software one.
        TerminalKind{"kitty", "/usr/bin/kitty", KittyArguments, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}}),
    [](const ::testing::TestParamInfo<TerminalKind>& info) { return info.param.name; });

}  // namespace
