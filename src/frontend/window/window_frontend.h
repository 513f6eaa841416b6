#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "frontend/window/key_map.h"
#include "frontend/window/picture.h"
#include "services/frontend.h"
#include "services/screen.h"
#include "services/screenshot.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace window {

// The front end on an SDL window: the VGA picture as the adapter shows it
// (the shared renderer's pixels, scaled by nearest neighbour to a 4:3
// rectangle of the window), keys from SDL's key and text events, the real
// clock. It wakes
// only for keys, window events, frames that are due and the blink of the
// cursor, so an idle prompt costs nothing.
class WindowFrontend : public services::Frontend {
 public:
  WindowFrontend();
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  // Opens the window; false with a one-line reason when there is no display.
  [[nodiscard]] bool Start(std::string& error);
  // Closes the window (also done on destruction and before an exec).
  void Stop();

  // Follows the screen's changes, presenting them as the frame rate allows.
  void Attach(services::Screen& screen);

  std::string PollKey() override;
  std::string WaitKey() override;
  void Present(const services::Screen& screen, bool force) override;
  services::WallTime Now() override;
  void Sleep(double seconds) override;
  bool Exec(const std::string& host_path) override;

 private:
  using SteadyClock = std::chrono::steady_clock;

  void Draw(const services::Screen& screen, SteadyClock::time_point now);
  // The screen's picture in a blink phase. A blinking cursor on a screen
  // that does not change shows two pictures in turn, each made once.
  const services::RgbaImage& Picture(const services::Screen& screen,
                                     const services::TextPhase& phase);
  void Paint(SDL_Surface* surface, const services::RgbaImage& image, const PictureRect& fit,
             const std::vector<PictureRect>& areas);
  // Presents as Present does, at a reading of the clock the caller took.
  void PresentAt(const services::Screen& screen, bool force, SteadyClock::time_point now);
  void PresentIfDue(SteadyClock::time_point now);
  // The clock for a look at the keyboard: the reading the last Now took if
  // nothing used it yet, so that a pass of the run loop reads it once.
  [[nodiscard]] SteadyClock::time_point PollReading();
  // The time of day at a reading of the steady clock.
  [[nodiscard]] services::WallTime WallTimeAt(SteadyClock::time_point now);
  // Takes every waiting event; with wait_until in the future, first waits
  // for one until then.
  void PumpEvents(SteadyClock::time_point wait_until);
  void Handle(const SDL_Event& event);
  void ToggleFullScreen();
  // The next moment something must be drawn without an event: a frame the
  // rate bound held back, the blink of the cursor or of blinking cells.
  [[nodiscard]] SteadyClock::time_point NextWake() const;
  [[nodiscard]] services::TextPhase PhaseAt(SteadyClock::time_point now) const;
  // True when what the window shows is no longer the screen as it looks now.
  [[nodiscard]] bool Stale(const services::Screen& screen, SteadyClock::time_point now) const;

  SDL_Window* window_ = nullptr;
  services::RgbaImage shown_;  // the picture the window shows, empty before the first

  const services::Screen* screen_ = nullptr;
  KeyTranslator translator_;
  std::deque<std::string> keys_;
  bool closed_ = false;    // the user closed the window
  bool redraw_ = true;     // the window changed under us: exposed, resized
  bool blinking_ = false;  // the shown picture has a cursor or blinking cells
  bool cursor_shown_ = false;
  bool cells_blink_ = false;

  SteadyClock::time_point opened_{};
  SteadyClock::time_point last_frame_{};
  SteadyClock::time_point last_pump_{};
  SteadyClock::time_point reading_{};  // the last Now's
  bool reading_unused_ = false;
  // The system clock is read once a second and carried forward by the
  // steady clock in between: one clock read a pass, not two.
  SteadyClock::time_point wall_anchor_{};
  std::chrono::system_clock::time_point system_anchor_{};
  bool wall_anchored_ = false;
  services::WallClock wall_;
  SteadyClock::duration frame_interval_{};
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  services::TextPhase shown_phase_{};
  std::array<std::optional<services::RgbaImage>, 4> pictures_;  // by phase
  std::uint64_t pictures_generation_ = ~std::uint64_t{0};
};

}  // namespace window
