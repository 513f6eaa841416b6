#include "frontend/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "frontend/terminal/text_view.h"
#include "services/host_errors.h"

namespace terminal {

namespace {

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

namespace {

bool run_ended = false;

// Ends the run once, by the hang-up the environment unwinds with to its
// shutdown; the shutdown after it may still read the clock or wait.
void EndRun(int signal_number) {
  if (run_ended) return;
  run_ended = true;
  throw services::HangUp{signal_number};
}

// SIGTERM or SIGHUP came: every wait and every look at the keys or the clock
// ends the run, so that a busy program ends too.
void EndIfRequested() {
  if (RequestedEnd() != 0) EndRun(RequestedEnd());
}

}  // namespace

int TerminalInput::Read(int timeout_ms) {
  if (start_ < end_) return buffer_[start_++];
  // A look without waiting needs no deadline, and no clock.
  const auto deadline =
      timeout_ms > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms)
                     : std::chrono::steady_clock::time_point{};
  for (;;) {
    pollfd fds[2] = {{session_.input_fd(), POLLIN, 0}, {session_.resize_fd(), POLLIN, 0}};
    const int wait = timeout_ms <= 0 ? timeout_ms : MillisecondsUntil(deadline);
    EndIfRequested();
    const int ready = ::poll(fds, session_.resize_fd() >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (ready == 0) return -1;
    if (fds[1].revents & POLLIN) on_resize_();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(session_.input_fd(), buffer_, sizeof buffer_);
      if (n > 0) {
        start_ = 0;
        end_ = static_cast<std::size_t>(n);
        return buffer_[start_++];
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // The terminal is gone: end as a hang-up does, through the shutdown
      // (also when hang-ups are ignored, since no key can come any more).
      EndRun(SIGHUP);
      return -1;
    }
    if (timeout_ms == 0 || (timeout_ms > 0 && MillisecondsUntil(deadline) == 0)) return -1;
  }
}

bool TerminalInput::Pending() {
  EndIfRequested();
  if (start_ < end_) return true;
  pollfd ready{session_.input_fd(), POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

TerminalFrontend::TerminalFrontend(int input_fd, int output_fd)
    : session_(input_fd, output_fd),
      input_(session_,
             [this] {
               if (session_.TakeResize()) redraw_ = true;
               if (screen_) Present(*screen_, true);
             }),
      reader_(input_, parser_),
      writer_(ColourDepth::kAnsi16) {
  reader_.set_reply_hook([this](TerminalReply reply, int value, int extra) {
    TakeAnswer(reply, value, extra);
    session_.TakeAnswer(reply);
  });
}

TerminalFrontend::~TerminalFrontend() {
  Stop();
}

bool TerminalFrontend::Start(std::string& error) {
  if (!session_.Enter(error)) return false;
  parser_ = KeyParser(session_.description().keys);
  writer_ = FrameWriter(session_.depth());
  redraw_ = true;
  return true;
}

// What the terminal told about its graphics: sixel in its device attributes
// (which the terminal database may not know, as for xterm -ti vt340), the
// colour registers, the cell size.
void TerminalFrontend::TakeAnswer(TerminalReply reply, int value, int extra) {
  switch (reply) {
    case TerminalReply::kColourRegisters:
      colour_registers_ = value;
      break;
    case TerminalReply::kDeviceAttributes:
      if (value == 1) sixel_answered_ = true;
      break;
    case TerminalReply::kCellSize:
      if (value > 0 && extra > 0) {
        cell_height_ = value;
        cell_width_ = extra;
      }
      break;
    default:
      return;
  }
  graphics_.reset();  // made again with what is known now
  redraw_ = true;
}

void TerminalFrontend::Stop() {
  session_.Leave();
}

void TerminalFrontend::Attach(services::Screen& screen) {
  screen_ = &screen;
}

TerminalFrontend::Clock::duration TerminalFrontend::FrameInterval() const {
  // The mode without painting what the screen owes: a look at the pacing
  // must not paint a frame nobody will see.
  if (screen_ && screen_->video_mode() != services::VideoMode::kText) {
    return kGraphicsFrameInterval;
  }
  return kTextFrameInterval;
}

namespace {

// Whether interval has passed from since to now; a clock set back counts as
// having passed it.
bool HasPassed(std::chrono::system_clock::time_point now,
               std::chrono::system_clock::time_point since,
               std::chrono::system_clock::duration interval) {
  return now < since || now - since >= interval;
}

}  // namespace

void TerminalFrontend::Present(const services::Screen& screen, bool force) {
  (void)PresentAt(screen, force, Clock::now());
}

bool TerminalFrontend::PresentAt(const services::Screen& screen, bool force, Reading now) {
  if (!session_.active()) return false;
  // Before a wait that will not wait, since keys are already there (a
  // paste, typing ahead), a frame is no more urgent than any other.
  if (force && input_.Pending()) force = false;
  if (!force && !HasPassed(now, last_frame_, FrameInterval())) return false;
  if (session_.TakeResize()) redraw_ = true;
  if (!redraw_ && screen.generation() == shown_generation_) return false;
  Draw(screen);
  last_frame_ = now;
  return true;
}

bool TerminalFrontend::PresentIfDue(Reading now) {
  if (!screen_ || screen_->generation() == shown_generation_) return false;
  // Asked every pass of a busy program: within the shorter of the two frame
  // intervals no frame is due in either mode, and PresentAt would say so
  // after looking at the session and the mode.
  static_assert(kTextFrameInterval <= kGraphicsFrameInterval);
  if (!HasPassed(now, last_frame_, kTextFrameInterval)) return false;
  return PresentAt(*screen_, false, now);
}

TerminalFrontend::Reading TerminalFrontend::PollReading() {
  if (reading_unused_) {
    reading_unused_ = false;
    return reading_;
  }
  reading_ = Clock::now();
  return reading_;
}

void TerminalFrontend::Draw(const services::Screen& screen) {
  const TerminalSize size = session_.Size();
  if (redraw_) writer_.Invalidate();
  frame_.Reset(size.columns, size.rows);
  // A picture scales to any terminal; text needs a cell for every cell.
  const bool graphics = screen.vga().mode() != services::VideoMode::kText;
  if (!graphics && (size.columns < screen.columns() || size.rows < screen.rows())) {
    ComposeTooSmall(screen.columns(), screen.rows(), frame_);
  } else if (graphics) {
    // The terminal's answers about its graphics may still wait unread among
    // the keys: a program that draws need not read keys first.
    if (!graphics_) reader_.ReadAhead();
    if (!graphics_) {
      graphics_ = std::make_unique<GraphicsView>(session_.depth());
      if (sixel_answered_ && graphics_->output() == PixelOutput::kSymbols) {
        graphics_ = std::make_unique<GraphicsView>(session_.depth(), PixelOutput::kSixel);
      }
      if (colour_registers_ > 0) graphics_->set_colour_registers(colour_registers_);
    }
    int cell_width = size.pixel_width / size.columns;
    int cell_height = size.pixel_height / size.rows;
    if (cell_width <= 0 || cell_height <= 0) {
      cell_width = cell_width_;
      cell_height = cell_height_;
    }
    graphics_->Compose(screen, cell_width, cell_height, frame_);
  } else {
    ComposeText(screen, session_.depth(), frame_);
  }
  out_.clear();
  writer_.Write(frame_, out_);
  if (!out_.empty()) session_.Write(out_);
  shown_generation_ = screen.generation();
  redraw_ = false;
  ++frames_;
}

std::string TerminalFrontend::PollKey() {
  EndIfRequested();
  const Reading now = PollReading();
  PresentIfDue(now);
  // The poll's time is the reading it went by, so that where passes are a
  // millisecond or longer apart every pass asks the terminal, as the
  // readings show.
  if (!reader_.Buffered() && !key_poll_due_ && !HasPassed(now, last_key_poll_, kKeyPollInterval)) {
    return {};
  }
  key_poll_due_ = false;
  last_key_poll_ = now;
  ++key_polls_;
  return reader_.Next(0);
}

std::string TerminalFrontend::WaitKey() {
  EndIfRequested();
  // The wait is over when it has had its key: the next poll asks the
  // terminal for what came meanwhile.
  key_poll_due_ = true;
  // What is already waiting is read first: it may be no key at all (the
  // terminal's answers to the start-up questions), and the frame before the
  // wait must not be put off for it.
  std::string key = reader_.Next(0);
  if (!key.empty()) return key;
  if (screen_) Present(*screen_, true);
  return reader_.Next(-1);
}

services::WallTime TerminalFrontend::Now() {
  EndIfRequested();
  Reading now = Clock::now();
  // A frame takes time to draw: the time told is after it.
  if (PresentIfDue(now)) now = Clock::now();
  // The passes since the last look: one, and those it let the loop skip.
  pass_time_ = (now - reading_) / (polls_skipped_ + 1);
  polls_skipped_ = 0;
  reading_ = now;
  reading_unused_ = true;
  return wall_.At(now);
}

int TerminalFrontend::PollsToSkip() {
  if (reader_.Buffered() || key_poll_due_ || RequestedEnd() != 0) return 0;
  // Passes as long as the last one: as many as fit in the span. A clock set
  // back gives none.
  if (pass_time_ <= Clock::duration::zero()) return 0;
  const auto passes = std::chrono::duration_cast<Clock::duration>(kPollSkipSpan) / pass_time_;
  polls_skipped_ = static_cast<int>(std::min<decltype(passes)>(passes, kMostPollsSkipped));
  return polls_skipped_;
}

void TerminalFrontend::Sleep(double seconds) {
  if (!(seconds > 0)) return;
  // A key typed while the system slept is asked for at the next poll.
  key_poll_due_ = true;
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(seconds));
  for (;;) {
    EndIfRequested();
    const Reading reading = Clock::now();
    PresentIfDue(reading);
    const auto now = SteadyClock::now();
    if (now >= deadline) return;
    auto wake = deadline;
    // A frame held back by the rate bound is shown when it falls due, not
    // after the whole sleep.
    if (session_.active() && screen_ && screen_->generation() != shown_generation_) {
      const auto frame_due_in =
          std::max(Clock::duration::zero(), last_frame_ + FrameInterval() - Clock::now());
      wake = std::min(wake, now + std::chrono::duration_cast<SteadyClock::duration>(frame_due_in));
    }
    if (wake <= now) continue;
    pollfd resize{session_.resize_fd(), POLLIN, 0};
    const int wait = std::max(1, MillisecondsUntil(wake));
    if (::poll(&resize, session_.resize_fd() >= 0 ? 1 : 0, wait) > 0 && session_.TakeResize()) {
      redraw_ = true;
      if (screen_) Present(*screen_, true);
    }
  }
}

bool TerminalFrontend::Exec(const std::string& host_path) {
  session_.Leave();
  char* const argv[] = {const_cast<char*>(host_path.c_str()), nullptr};
  ::execv(host_path.c_str(), argv);
  // Still here: the program goes on in the terminal as before.
  std::string error;
  if (session_.Enter(error)) {
    redraw_ = true;
    if (screen_) Present(*screen_, true);
  }
  return false;
}

}  // namespace terminal
