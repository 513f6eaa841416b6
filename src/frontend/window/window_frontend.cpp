#include "frontend/window/window_frontend.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "frontend/window/picture.h"

namespace window {

namespace {

constexpr const char* kTitle = "Halvo";
constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr int kFallbackRefreshHz = 60;
constexpr int kBytesPerPixel = 4;
constexpr std::uint8_t kBlinkBit = 0x80;
// A program polling the keyboard in a loop looks at the window's events at
// most this often: often enough that no key waits, rarely enough that the
// loop keeps its speed.
constexpr std::chrono::milliseconds kPumpInterval{1};

bool AnyBlinkingCell(const services::Screen& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      if (screen.cell(row, column).attr & kBlinkBit) return true;
    }
  }
  return false;
}

// The display servers a window can open on, asked in turn when the user
// names none (SDL_VIDEODRIVER). SDL would otherwise fall back to its
// off-screen driver and run with no window anyone can see, and its Wayland
// probe prints to the terminal when there is no Wayland.
struct DisplayServer {
  const char* variable;  // set in the environment when the server is there
  const char* driver;    // SDL's name for it
};
constexpr DisplayServer kDisplayServers[] = {
    {"WAYLAND_DISPLAY", "wayland"},
    {"DISPLAY", "x11"},
};

bool StartVideo(std::string& error) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = std::string("cannot open a window with SDL_VIDEODRIVER=") + chosen + " (" +
            SDL_GetError() + ")";
    return false;
  }
  std::string tried;
  for (const DisplayServer& server : kDisplayServers) {
    const char* value = std::getenv(server.variable);
    if (!value || !*value) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, server.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    tried += std::string(tried.empty() ? "" : "; ") + server.variable + "=" + value + ": " +
             SDL_GetError();
  }
  error = tried.empty() ? "no display to open a window on (neither WAYLAND_DISPLAY nor "
                          "DISPLAY is set); without --window Halvo runs in the terminal"
                        : "cannot open a window (" + tried + ")";
  return false;
}

}  // namespace

WindowFrontend::WindowFrontend() = default;

WindowFrontend::~WindowFrontend() {
  Stop();
}

bool WindowFrontend::Start(std::string& error) {
  if (window_) return true;
  // The window surface is kept in memory, not in a texture of a graphics
  // driver that would redraw the whole window for every blink.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!StartVideo(error)) return false;
  SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kBaseWidth, kBaseHeight};
  const int scale = WindowScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kBaseWidth * scale, kBaseHeight * scale, SDL_WINDOW_RESIZABLE);
  // The window's own pixels, not a renderer: the picture is scaled by the
  // CPU, so that a blink repaints one cell of the window rather than all of
  // it, and no graphics driver is needed.
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    Stop();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  SDL_DisplayMode mode{};
  int refresh_hz = kFallbackRefreshHz;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
      mode.refresh_rate > 0) {
    refresh_hz = mode.refresh_rate;
  }
  frame_interval_ = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(1.0 / refresh_hz));
  SDL_StartTextInput();
  opened_ = SteadyClock::now();
  redraw_ = true;
  return true;
}

void WindowFrontend::Stop() {
  if (!window_) return;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  shown_ = {};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontend::Attach(services::Screen& screen) {
  screen_ = &screen;
  screen.set_change_hook([this] { PresentIfDue(SteadyClock::now()); });
}

services::TextPhase WindowFrontend::PhaseAt(SteadyClock::time_point now) const {
  return window::PhaseAt(std::chrono::duration<double>(now - opened_).count());
}

bool WindowFrontend::Stale(const services::Screen& screen, SteadyClock::time_point now) const {
  if (!window_ || closed_) return false;
  if (redraw_ || screen.generation() != shown_generation_) return true;
  if (!blinking_) return false;
  const services::TextPhase phase = PhaseAt(now);
  return (cursor_shown_ && phase.cursor_shown != shown_phase_.cursor_shown) ||
         (cells_blink_ && phase.blink_visible != shown_phase_.blink_visible);
}

void WindowFrontend::Present(const services::Screen& screen, bool force) {
  PresentAt(screen, force, SteadyClock::now());
}

void WindowFrontend::PresentAt(const services::Screen& screen, bool force,
                               SteadyClock::time_point now) {
  // Keys already typed (a paste, typing ahead) make a wait that will not
  // wait: its frame is no more urgent than any other.
  if (force && !keys_.empty()) force = false;
  if (!force && now - last_frame_ < frame_interval_) return;
  if (!Stale(screen, now)) return;
  Draw(screen, now);
}

void WindowFrontend::PresentIfDue(SteadyClock::time_point now) {
  if (screen_) PresentAt(*screen_, false, now);
}

WindowFrontend::SteadyClock::time_point WindowFrontend::PollReading() {
  if (reading_unused_) {
    reading_unused_ = false;
    return reading_;
  }
  return SteadyClock::now();
}

void WindowFrontend::Draw(const services::Screen& screen, SteadyClock::time_point now) {
  // A program that computes for long without reading keys still keeps its
  // window alive: every frame takes the waiting events.
  PumpEvents({});
  if (!window_ || closed_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const services::TextPhase phase = PhaseAt(now);
  const services::RgbaImage& image = Picture(screen, phase);
  const PictureRect fit = FitPicture(surface->w, surface->h);
  // Only what differs from the picture shown is painted again: a program
  // that rewrites its screen in every step changes a few cells a frame, and
  // a blink changes the blinking cells.
  std::vector<PictureRect> areas;
  if (redraw_ || image.width != shown_.width || image.height != shown_.height) {
    areas = {{0, 0, surface->w, surface->h}};
  } else {
    for (const PictureRect& part : ChangedAreas(shown_, image))
      areas.push_back(WindowAreaOf(part, image.width, image.height, fit));
  }
  if (!areas.empty()) {
    Paint(surface, image, fit, areas);
    shown_ = image;
  }

  const bool text = screen.vga().mode() == services::VideoMode::kText;
  cursor_shown_ = text && screen.cursor_visible();
  cells_blink_ = text && AnyBlinkingCell(screen);
  blinking_ = cursor_shown_ || cells_blink_;
  shown_generation_ = screen.generation();
  shown_phase_ = phase;
  redraw_ = false;
  last_frame_ = SteadyClock::now();
}

const services::RgbaImage& WindowFrontend::Picture(const services::Screen& screen,
                                                   const services::TextPhase& phase) {
  if (screen.generation() != pictures_generation_) {
    for (auto& picture : pictures_) picture.reset();
    pictures_generation_ = screen.generation();
  }
  auto& picture = pictures_[(phase.cursor_shown ? 2 : 0) + (phase.blink_visible ? 1 : 0)];
  if (!picture) picture = services::RenderRgba(screen, phase);
  return *picture;
}

void WindowFrontend::Paint(SDL_Surface* surface, const services::RgbaImage& image,
                           const PictureRect& fit, const std::vector<PictureRect>& areas) {
  // The picture is painted straight into the window's pixels when they are
  // 32 bits; otherwise through a 32-bit copy that SDL converts.
  SDL_Surface* target = surface;
  SDL_Surface* staging = nullptr;
  if (surface->format->BytesPerPixel != kBytesPerPixel) {
    staging =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!staging) return;
    target = staging;
  }
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  WindowPixels pixels;
  pixels.pixels = static_cast<std::uint32_t*>(target->pixels);
  pixels.width = target->w;
  pixels.height = target->h;
  pixels.pitch = target->pitch / kBytesPerPixel;
  pixels.layout = {target->format->Rshift, target->format->Gshift, target->format->Bshift,
                   target->format->Ashift, target->format->Amask != 0};
  for (const PictureRect& area : areas) PaintScaled(image, fit, area, pixels);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  std::vector<SDL_Rect> rects;
  for (const PictureRect& area : areas) rects.push_back({area.x, area.y, area.width, area.height});
  if (staging) {
    for (SDL_Rect& rect : rects) {
      SDL_Rect to = rect;
      SDL_BlitSurface(staging, &rect, surface, &to);
    }
    SDL_FreeSurface(staging);
  }
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void WindowFrontend::PumpEvents(SteadyClock::time_point wait_until) {
  SDL_Event event;
  if (wait_until != SteadyClock::time_point{} && wait_until > SteadyClock::now()) {
    const auto now = SteadyClock::now();
    if (wait_until == SteadyClock::time_point::max()) {
      if (SDL_WaitEvent(&event)) Handle(event);
    } else {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(wait_until - now).count();
      const int timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
      if (SDL_WaitEventTimeout(&event, timeout)) Handle(event);
    }
  }
  while (SDL_PollEvent(&event)) Handle(event);
  last_pump_ = SteadyClock::now();
}

void WindowFrontend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_ = true;
      } else {
        redraw_ = true;  // exposed, resized, shown again
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const std::uint16_t modifiers = event.key.keysym.mod;
      if (IsFullScreenToggle(key, modifiers)) {
        if (!event.key.repeat) ToggleFullScreen();
        break;
      }
      std::string text = translator_.KeyDown(key, modifiers);
      if (!text.empty()) keys_.push_back(std::move(text));
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& key : translator_.TextInput(event.text.text))
        keys_.push_back(std::move(key));
      break;
    default:
      break;
  }
  // Closing ends the program at its next look at the keyboard; the window
  // goes at once.
  if (closed_ && window_) SDL_HideWindow(window_);
}

void WindowFrontend::ToggleFullScreen() {
  if (!window_) return;
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

WindowFrontend::SteadyClock::time_point WindowFrontend::NextWake() const {
  auto wake = SteadyClock::time_point::max();
  if (!window_ || closed_ || !screen_) return wake;
  if (redraw_ || screen_->generation() != shown_generation_) wake = last_frame_ + frame_interval_;
  if (blinking_) {
    const double since = std::chrono::duration<double>(SteadyClock::now() - opened_).count();
    const double change = NextPhaseChange(since, cursor_shown_, cells_blink_);
    if (change >= 0) {
      wake = std::min(wake, opened_ + std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double>(change)));
    }
  }
  return wake;
}

std::string WindowFrontend::PollKey() {
  const SteadyClock::time_point now = PollReading();
  PresentIfDue(now);
  if (keys_.empty() && now - last_pump_ >= kPumpInterval) PumpEvents({});
  if (closed_) throw services::EndRequested{};
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string WindowFrontend::WaitKey() {
  if (screen_) Present(*screen_, true);
  for (;;) {
    PumpEvents({});
    if (closed_) throw services::EndRequested{};
    if (!keys_.empty()) {
      std::string key = std::move(keys_.front());
      keys_.pop_front();
      return key;
    }
    PresentIfDue(SteadyClock::now());
    PumpEvents(NextWake());
  }
}

services::WallTime WindowFrontend::Now() {
  reading_ = SteadyClock::now();
  PresentIfDue(reading_);
  reading_unused_ = true;
  return WallTimeAt(reading_);
}

services::WallTime WindowFrontend::WallTimeAt(SteadyClock::time_point now) {
  if (!wall_anchored_ || now < wall_anchor_ || now - wall_anchor_ >= std::chrono::seconds(1)) {
    wall_anchor_ = now;
    system_anchor_ = std::chrono::system_clock::now();
    wall_anchored_ = true;
  }
  return wall_.At(system_anchor_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       now - wall_anchor_));
}

void WindowFrontend::Sleep(double seconds) {
  if (!(seconds > 0)) return;
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(seconds));
  for (;;) {
    const SteadyClock::time_point now = SteadyClock::now();
    PresentIfDue(now);
    if (now >= deadline) return;
    PumpEvents(std::min(deadline, NextWake()));
  }
}

bool WindowFrontend::Exec(const std::string& host_path) {
  Stop();
  // The program started afresh opens its window too.
  char window_option[] = "--window";
  char* const argv[] = {const_cast<char*>(host_path.c_str()), window_option, nullptr};
  ::execv(host_path.c_str(), argv);
  // Still here: the program goes on in a new window.
  std::string error;
  (void)Start(error);
  return false;
}

}  // namespace window
