// The bytes a terminal is sent for each frame of the graphics modes, as
// sixels and as kitty images: every present of the graphic boot screen (a
// scripted boot of an installation laid out by scripts/make-root), then a
// mode 13h program that draws one line a frame, then a frame where nothing
// changed. The terminal is 110 x 40 cells, of 6 x 13 pixels for sixels (as
// xterm's default font) and 9 x 18 for kitty (as kitty's), so the picture is
// 640 x 480 in both.
//
//   bench_terminal_frames

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boot/startup.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/terminal/frame_writer.h"
#include "frontend/terminal/graphics_view.h"
#include "services/screen.h"

namespace {

constexpr int kColumns = 110;
constexpr int kRows = 40;
constexpr int kLines = 20;

// One kind of terminal: what it is sent for each frame.
struct Meter {
  const char* name;
  int cell_width;
  int cell_height;
  terminal::GraphicsView view;
  terminal::FrameWriter writer{terminal::ColourDepth::kTrueColour};
  std::vector<std::size_t> sent;

  Meter(const char* kind, terminal::PixelOutput output, int width, int height)
      : name(kind),
        cell_width(width),
        cell_height(height),
        view(terminal::ColourDepth::kTrueColour, output) {}

  void Frame(const services::Screen& screen) {
    terminal::Frame frame;
    frame.Reset(kColumns, kRows);
    view.Compose(screen, cell_width, cell_height, frame);
    std::string out;
    writer.Write(frame, out);
    sent.push_back(out.size());
  }
};

// A frame for each present while a graphics mode is up.
class BootCamera : public scripted::ScriptedFrontend {
 public:
  explicit BootCamera(std::vector<Meter*> meters) : meters_(std::move(meters)) {}
  void Present(const services::Screen& screen, bool force) override {
    if (screen.vga().mode() != services::VideoMode::kText) {
      for (Meter* meter : meters_) meter->Frame(screen);
    }
    ScriptedFrontend::Present(screen, force);
  }

 private:
  std::vector<Meter*> meters_;
};

void Report(const char* what, const Meter& meter, std::size_t from) {
  std::size_t total = 0;
  std::printf("%-6s %-22s", meter.name, what);
  for (std::size_t i = from; i < meter.sent.size(); ++i) {
    std::printf(" %zu", meter.sent[i]);
    total += meter.sent[i];
  }
  std::printf("  (%zu frames, %zu bytes)\n", meter.sent.size() - from, total);
}

}  // namespace

int main() {
  Meter sixel("sixel", terminal::PixelOutput::kSixel, 6, 13);
  Meter kitty("kitty", terminal::PixelOutput::kKitty, 9, 18);
  std::vector<Meter*> meters{&sixel, &kitty};

  {
    BootCamera camera(meters);
    scripted::TempFolder folder("halvo-bench-frames");
    const std::string command = "HALVO_BUILD_BIN='" HALVO_BIN_DIR "' '" HALVO_SOURCE_DIR
                                "/scripts/make-root' '" +
                                folder.path().string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot lay out an installation: %s\n", command.c_str());
      return 1;
    }
    services::Host host(camera, folder.path(), {640, 7168});
    host.state_trace = false;
    camera.Attach(host.screen);
    camera.set_idle_poll_limit(1000);
    try {
      (void)boot::RunHalvo(host);
    } catch (const scripted::ScriptExhausted&) {
    }
  }
  for (const Meter* meter : meters) Report("boot screen", *meter, 0);

  // A program drawing a line a frame, after a first frame of the empty screen.
  services::Screen screen;
  screen.vga().SetMode(services::VideoMode::kVga13);
  std::vector<std::size_t> from;
  for (Meter* meter : meters) {
    meter->writer.Invalidate();
    meter->Frame(screen);
    from.push_back(meter->sent.size());
  }
  for (int line = 0; line < kLines; ++line) {
    screen.vga().Line(0, line * 10, 319, 199 - line * 10, static_cast<std::uint8_t>(32 + line));
    for (Meter* meter : meters) meter->Frame(screen);
  }
  for (std::size_t i = 0; i < meters.size(); ++i) Report("a line a frame", *meters[i], from[i]);
  for (Meter* meter : meters) {
    const std::size_t before = meter->sent.size();
    meter->Frame(screen);
    Report("nothing changed", *meter, before);
  }
  return 0;
}
