#include "frontend/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace terminal {

namespace {

// Signals that end the program at once: the terminal is restored, then the
// signal takes its ordinary course.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Signals that ask the program to end: they are noted, and the next wait for
// a key ends the run through its shutdown (RequestedEnd).
constexpr int kEndRequestSignals[] = {SIGTERM, SIGHUP};

volatile std::sig_atomic_t requested_end = 0;

// CAN ends any sequence a signal may have cut short; then plain colours, the
// whole screen as scroll region, a visible cursor, and the normal screen.
constexpr std::string_view kLeaveStart = "\x18\x1b[0m\x1b[r\x1b[?25h";

// The keyboard questions: the kitty protocol's flags, xterm's modifyOtherKeys.
// The device attributes, which every terminal answers, are asked last, so
// that a terminal without the others answers only that.
constexpr std::string_view kKeyboardQueries = "\x1b[?u\x1b[?4m";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
// Sixel terminals: as many colour registers as the VGA has, then how many
// there are (XTSMGRAPHICS); asked before the device attributes.
constexpr std::string_view kColourRegisterQueries = "\x1b[?1;3;256S\x1b[?1;1;0S";
// A cell's size in pixels, for terminals that leave it out of the window size.
constexpr std::string_view kCellSizeQuery = "\x1b[16t";
// Kitty: push flag 1 (disambiguate escape codes) and pop it. Each screen has
// a stack of its own, so the pop comes before the normal screen is back.
constexpr std::string_view kKittyPush = "\x1b[>1u";
constexpr std::string_view kKittyPop = "\x1b[<u";
// xterm: modifyOtherKeys level 1, and back to the terminal's default.
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;1m";
constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4m";

// What a signal handler or an exit handler needs to give the terminal back.
// A handler can reach nothing but process-wide state, so this is the one
// such record of the program; it is filled before the handlers can run and
// read only by them.
struct RestoreRecord {
  int input_fd = -1;   // whose settings were saved
  int output_fd = -1;  // where the leaving sequences go
  termios saved{};
  char leave[256] = {};
  std::size_t leave_length = 0;
  volatile std::sig_atomic_t active = 0;
  // The terminal's answers to the start-up questions are not all read yet.
  volatile std::sig_atomic_t answers_unread = 0;
  bool handlers_installed = false;
};

RestoreRecord& Record() {
  static RestoreRecord record;
  return record;
}

// Async-signal-safe: write and tcsetattr only.
void RestoreTerminal() {
  RestoreRecord& record = Record();
  if (!record.active) return;
  record.active = 0;
  std::size_t done = 0;
  while (done < record.leave_length) {
    const ssize_t n = ::write(record.output_fd, record.leave + done, record.leave_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Unread answers would reach the shell as typed text.
  if (record.answers_unread) ::tcflush(record.input_fd, TCIFLUSH);
  record.answers_unread = 0;
  ::tcsetattr(record.input_fd, TCSANOW, &record.saved);
}

void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminal();
  // Default action, delivered as soon as this handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

void OnEndRequest(int signal_number) {
  requested_end = signal_number;
}

void InstallHandlers() {
  RestoreRecord& record = Record();
  if (record.handlers_installed) return;
  record.handlers_installed = true;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int s : kEndingSignals) {
    struct sigaction old {};
    // A signal the caller chose to ignore stays ignored (nohup).
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
  struct sigaction request {};
  request.sa_handler = OnEndRequest;
  sigemptyset(&request.sa_mask);
  for (const int s : kEndRequestSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &request, nullptr);
  }
  std::atexit(RestoreTerminal);
}

// What RestoreTerminal sends: the resets, what undoes the keyboard report,
// the normal screen. The ending signals wait while it changes.
void SetLeaveBytes(std::string_view alternate_screen_off, std::string_view keyboard_off) {
  RestoreRecord& record = Record();
  std::string leave(kLeaveStart);
  leave += keyboard_off;
  leave += alternate_screen_off;
  if (leave.size() > sizeof record.leave) leave.resize(sizeof record.leave);
  sigset_t ending;
  sigemptyset(&ending);
  for (const int s : kEndingSignals) sigaddset(&ending, s);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  std::memcpy(record.leave, leave.data(), leave.size());
  record.leave_length = leave.size();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

sigset_t ResizeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  return set;
}

}  // namespace

int RequestedEnd() {
  return requested_end;
}

TerminalSession::TerminalSession(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {}

TerminalSession::~TerminalSession() {
  Leave();
  if (resize_fd_ >= 0) ::close(resize_fd_);
}

bool TerminalSession::Enter(std::string& error) {
  if (active_) return true;
  if (!::isatty(input_fd_) || !::isatty(output_fd_)) {
    error = "this program needs a terminal";
    return false;
  }
  if (!described_) {
    description_ = ReadTerminalDescription(output_fd_);
    depth_ = ChooseColourDepth(std::getenv("COLORTERM"), description_.colours);
    described_ = true;
  }
  RestoreRecord& record = Record();
  termios saved{};
  if (::tcgetattr(input_fd_, &saved) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  record.input_fd = input_fd_;
  record.output_fd = output_fd_;
  record.saved = saved;
  kitty_keyboard_ = modify_other_keys_ = false;
  keyboard_off_.clear();
  SetLeaveBytes(description_.alternate_screen_off, keyboard_off_);
  InstallHandlers();

  // Resizes are read from a descriptor, so waits for keys see them too.
  const sigset_t resize = ResizeSignals();
  ::sigprocmask(SIG_BLOCK, &resize, nullptr);
  if (resize_fd_ < 0) resize_fd_ = ::signalfd(-1, &resize, SFD_NONBLOCK | SFD_CLOEXEC);

  termios raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  record.active = 1;
  active_ = true;
  ::tcsetattr(input_fd_, TCSANOW, &raw);
  Write(description_.alternate_screen_on);
  record.answers_unread = 1;
  Write(kKeyboardQueries);
  Write(kColourRegisterQueries);
  Write(kCellSizeQuery);
  Write(kDeviceAttributesQuery);
  return true;
}

void TerminalSession::TakeAnswer(TerminalReply reply) {
  if (!active_) return;
  // The device attributes come last: the other answers are in too.
  if (reply == TerminalReply::kDeviceAttributes) Record().answers_unread = 0;
  std::string_view on;
  if (reply == TerminalReply::kKittyKeyboard && !kitty_keyboard_) {
    kitty_keyboard_ = true;
    on = kKittyPush;
    keyboard_off_.insert(0, kKittyPop);
  } else if (reply == TerminalReply::kModifyOtherKeys && !kitty_keyboard_ && !modify_other_keys_) {
    modify_other_keys_ = true;
    on = kModifyOtherKeysOn;
    keyboard_off_.insert(0, kModifyOtherKeysOff);
  } else {
    return;
  }
  // The way back is in place before the way in is sent.
  SetLeaveBytes(description_.alternate_screen_off, keyboard_off_);
  Write(on);
}

void TerminalSession::Leave() {
  if (!active_) return;
  active_ = false;
  RestoreTerminal();
  const sigset_t resize = ResizeSignals();
  ::sigprocmask(SIG_UNBLOCK, &resize, nullptr);
}

void TerminalSession::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(output_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{output_fd_, POLLOUT, 0};
      ::poll(&wait, 1, 100);
      continue;
    }
    break;  // the terminal has gone away
  }
  bytes_written_ += done;
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {80, 25, 0, 0};
  }
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

bool TerminalSession::TakeResize() {
  if (resize_fd_ < 0) return false;
  bool resized = false;
  signalfd_siginfo info{};
  while (::read(resize_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    resized = true;
  return resized;
}

}  // namespace terminal
