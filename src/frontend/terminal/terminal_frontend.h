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
  [[nodiscard]] bool Buffered() const override { return start_ < end_; }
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
//
// A change of the screen only marks it changed; frames go out from the calls
// a running system keeps making (a key poll, a look at the clock, a sleep, a
// wait), when the frame rate lets them. Those calls share their clock
// readings: the run loop's look at the clock serves the frame pacing and the
// key poll of its next pass, so a pass reads the clock once.
class TerminalFrontend : public services::Frontend {
 public:
  // Text is shown at most this often; images, which cost far more to make
  // and to send, less often.
  static constexpr std::chrono::microseconds kTextFrameInterval{1'000'000 / 60};
  static constexpr std::chrono::microseconds kGraphicsFrameInterval{1'000'000 / 30};
  // The terminal is asked for keys at most this often by key polls; a poll
  // after a sleep or a wait always asks, and keys already read are handed
  // out at every poll. A millisecond is far below what a person notices, and
  // a system call a millisecond costs next to nothing, where one every pass
  // cost a quarter of a busy program's time.
  static constexpr std::chrono::microseconds kKeyPollInterval{1'000};
  // A busy run loop may leave out its polls and looks at the clock for at
  // most this long, judged by the time its last pass took, and for at most
  // kMostPollsSkipped passes: a tenth of the poll interval and far less
  // than a frame, so keys and frames come as they would.
  static constexpr std::chrono::microseconds kPollSkipSpan{100};
  static constexpr int kMostPollsSkipped = 64;

  explicit TerminalFrontend(int input_fd = 0, int output_fd = 1);
  ~TerminalFrontend() override;

  // Takes the terminal; false with a reason when there is none.
  [[nodiscard]] bool Start(std::string& error);
  // Gives the terminal back (also done on destruction and on every way out).
  void Stop();

  // Shows the screen's changes as the frame rate allows.
  void Attach(services::Screen& screen);

  std::string PollKey() override;
  std::string WaitKey() override;
  void Present(const services::Screen& screen, bool force) override;
  services::WallTime Now() override;
  int PollsToSkip() override;
  void Sleep(double seconds) override;
  bool Exec(const std::string& host_path) override;

  std::uint64_t bytes_sent() const { return session_.bytes_written(); }
  std::uint64_t frames_sent() const { return frames_; }
  // How often the terminal was asked for keys.
  std::uint64_t key_polls() const { return key_polls_; }

 private:
  using SteadyClock = std::chrono::steady_clock;
  // The frame pacing and the key poll rate go by the wall clock, the clock
  // the system reads: a reading serves both. A clock set back makes a frame
  // or a poll due at once rather than holding it back.
  using Clock = std::chrono::system_clock;
  using Reading = Clock::time_point;

  void TakeAnswer(TerminalReply reply, int value, int extra);
  // The reading a key poll goes by: the clock's last reading when it was
  // taken since the last poll, else a fresh one.
  Reading PollReading();
  // Presents at the reading now, unless the frame rate holds it back; true
  // when a frame was drawn.
  bool PresentAt(const services::Screen& screen, bool force, Reading now);
  // Presents a frame the rate bound held back, once it is due.
  bool PresentIfDue(Reading now);
  void Draw(const services::Screen& screen);
  Clock::duration FrameInterval() const;

  TerminalSession session_;
  KeyParser parser_;
  TerminalInput input_;
  KeyReader reader_;
  FrameWriter writer_;
  std::unique_ptr<GraphicsView> graphics_;
  Frame frame_;
  std::string out_;
  const services::Screen* screen_ = nullptr;
  services::WallClock wall_;
  Reading reading_{};
  Clock::duration pass_time_{};  // a pass of the loop, by the last two looks at the clock
  int polls_skipped_ = 0;        // what PollsToSkip last allowed
  bool reading_unused_ = false;  // no key poll has gone by reading_ yet
  Reading last_frame_{};
  Reading last_key_poll_{};
  bool key_poll_due_ = true;  // set by sleeps and waits
  std::uint64_t key_polls_ = 0;
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  bool redraw_ = true;  // the terminal changed under us: resize, exec failure
  std::uint64_t frames_ = 0;
  int colour_registers_ = 0;  // as the terminal answered; 0 before an answer
  bool sixel_answered_ = false;
  int cell_width_ = 0;  // as the terminal answered, when its window size has none
  int cell_height_ = 0;
};

}  // namespace terminal
