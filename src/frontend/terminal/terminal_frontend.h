#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frontend/terminal/frame_writer.h"
#include "frontend/terminal/graphics_view.h"
#include "frontend/terminal/key_parser.h"
#include "frontend/terminal/terminal_session.h"
#include "services/frontend.h"
#include "services/screen.h"

namespace terminal {

// Bytes from the terminal, read in blocks; a resize seen while waiting
// redraws the screen at once.
class TerminalInput : public ByteSource {
 public:
  TerminalInput(TerminalSession& session, std::function<void()> on_resize)
      : session_(session), on_resize_(std::move(on_resize)) {}
  int Read(int timeout_ms) override;
  // True when a byte can be read without waiting.
  [[nodiscard]] bool Pending();

 private:
  TerminalSession& session_;
  std::function<void()> on_resize_;
  unsigned char buffer_[4096] = {};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The front end on a real terminal: keys through the key parser, the screen
// through our frame writer at a bounded rate, the real clock.
class TerminalFrontend : public services::Frontend {
 public:
  // Text is shown at most this often; images, which cost far more to make
  // and to send, less often.
  static constexpr std::chrono::microseconds kTextFrameInterval{1'000'000 / 60};
  static constexpr std::chrono::microseconds kGraphicsFrameInterval{1'000'000 / 30};

  explicit TerminalFrontend(int input_fd = 0, int output_fd = 1);
  ~TerminalFrontend() override;

  // Takes the terminal; false with a reason when there is none.
  [[nodiscard]] bool Start(std::string& error);
  // Gives the terminal back (also done on destruction and on every way out).
  void Stop();

  // Follows the screen's changes, presenting them as the frame rate allows.
  void Attach(services::Screen& screen);

  std::string PollKey() override;
  std::string WaitKey() override;
  void Present(const services::Screen& screen, bool force) override;
  services::WallTime Now() override;
  void Sleep(double seconds) override;
  bool Exec(const std::string& host_path) override;

  std::uint64_t bytes_sent() const { return session_.bytes_written(); }
  std::uint64_t frames_sent() const { return frames_; }

 private:
  using SteadyClock = std::chrono::steady_clock;

  void TakeAnswer(TerminalReply reply, int value, int extra);
  // Presents a frame the rate bound held back, once it is due.
  void PresentIfDue();
  void Draw(const services::Screen& screen);
  SteadyClock::duration FrameInterval() const;

  TerminalSession session_;
  KeyParser parser_;
  TerminalInput input_;
  KeyReader reader_;
  FrameWriter writer_;
  std::unique_ptr<GraphicsView> graphics_;
  Frame frame_;
  std::string out_;
  const services::Screen* screen_ = nullptr;
  SteadyClock::time_point last_frame_{};
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  bool redraw_ = true;  // the terminal changed under us: resize, exec failure
  std::uint64_t frames_ = 0;
  int colour_registers_ = 0;  // as the terminal answered; 0 before an answer
  bool sixel_answered_ = false;
  int cell_width_ = 0;  // as the terminal answered, when its window size has none
  int cell_height_ = 0;
};

}  // namespace terminal
