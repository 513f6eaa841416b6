// The front end on a pseudo-terminal inside the test: what it sends, what it
// reads, and the terminal settings it leaves behind.
#include "frontend/terminal/terminal_frontend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

class FrontendOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("COLORTERM");
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    frontend_ = std::make_unique<terminal::TerminalFrontend>(slave_, slave_);
    std::string error;
    ASSERT_TRUE(frontend_->Start(error)) << error;
    frontend_->Attach(screen_);
  }

  void TearDown() override {
    frontend_.reset();
    ::close(master_);
    ::close(slave_);
  }

  // What the front end has sent so far: a mark written after it arrives
  // behind it, since the pseudo-terminal keeps the order.
  std::string Drain() {
    static constexpr std::string_view kMark = "<end of test output>";
    EXPECT_EQ(::write(slave_, kMark.data(), kMark.size()), static_cast<ssize_t>(kMark.size()));
    std::string out;
    char buffer[65536];
    pollfd ready{master_, POLLIN, 0};
    while (out.size() < kMark.size() ||
           out.compare(out.size() - kMark.size(), kMark.size(), kMark) != 0) {
      if (::poll(&ready, 1, 5000) <= 0) {
        ADD_FAILURE() << "the output stopped before the mark: " << out;
        return out;
      }
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    out.resize(out.size() - kMark.size());
    return out;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  services::Screen screen_;
  std::unique_ptr<terminal::TerminalFrontend> frontend_;
};

TEST_F(FrontendOnPty, PresentsChangesAndNothingElse) {
  const std::string start = Drain();
  EXPECT_NE(start.find("\x1b[?1049h"), std::string::npos) << "the alternate screen from terminfo";
  screen_.Color(14, 1);
  screen_.Print("Hello \xdb");
  frontend_->Present(screen_, true);
  const std::string frame = Drain();
  EXPECT_NE(frame.find("\x1b[0;38;5;227;48;5;19mHello \xe2\x96\x88"), std::string::npos) << frame;
  frontend_->Present(screen_, true);
  EXPECT_EQ(Drain(), "") << "a second present of the same screen";
}

TEST_F(FrontendOnPty, ReadsKeysAsDosKeyTexts) {
  Type("\x1b[1;5Hq\x1b[3;3~\x7f");
  EXPECT_EQ(frontend_->WaitKey(), std::string("\0w", 2));
  EXPECT_EQ(frontend_->WaitKey(), "q");
  EXPECT_EQ(frontend_->WaitKey(), std::string("\0\xa3", 2));
  EXPECT_EQ(frontend_->WaitKey(), "\b");
  Type("\x1b");
  EXPECT_EQ(frontend_->WaitKey(), "\x1b") << "Esc alone, after the delay";
}

// The terminal is asked which keyboard reports it has; one it answers for is
// switched on, and off again before the normal screen comes back. The kitty
// protocol wins over modifyOtherKeys.
TEST_F(FrontendOnPty, KeyboardReportsOnAnswerAndOffOnTheWayOut) {
  struct Case {
    const char* name;
    std::string answers;
    std::string on, off;
  };
  const Case rows[] = {
      {"kitty", "\x1b[?0u\x1b[>4;0m\x1b[?62;22c", "\x1b[>1u", "\x1b[<u"},
      {"xterm", "\x1b[>4;0m\x1b[?65;4c", "\x1b[>4;1m", "\x1b[>4m"},
      {"neither", "\x1b[?1;2c", "", ""},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    const std::string start = Drain();
    EXPECT_NE(start.find("\x1b[?u\x1b[?4m"), std::string::npos) << "the questions";
    EXPECT_NE(start.find("\x1b[16t\x1b[c"), std::string::npos) << "the device attributes last";
    Type(row.answers + "\x1b[102;3u");
    EXPECT_EQ(frontend_->WaitKey(), std::string("\0!", 2)) << "Alt+f after the answers";
    const std::string running = Drain();
    frontend_->Stop();
    const std::string leave = Drain();
    const auto normal = leave.find("\x1b[?1049l");
    ASSERT_NE(normal, std::string::npos) << leave;
    for (const std::string& report : {std::string("\x1b[>1u"), std::string("\x1b[>4;1m")}) {
      EXPECT_EQ(running.find(report) != std::string::npos, report == row.on) << running;
    }
    if (!row.off.empty()) {
      EXPECT_LT(leave.find(row.off), normal) << leave;
    } else {
      EXPECT_EQ(leave.find("\x1b[<u"), std::string::npos) << leave;
      EXPECT_EQ(leave.find("\x1b[>4m"), std::string::npos) << leave;
    }
  }
}

TEST_F(FrontendOnPty, RawWhileRunningAndRestoredAfter) {
  termios now{};
  ASSERT_EQ(::tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  frontend_->Stop();
  ASSERT_EQ(::tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag, before_.c_lflag);
  EXPECT_EQ(now.c_iflag, before_.c_iflag);
  EXPECT_EQ(now.c_oflag, before_.c_oflag);
  EXPECT_NE(Drain().find("\x1b[?1049l"), std::string::npos) << "the normal screen is back";
}

TEST_F(FrontendOnPty, FailedExecTakesTheTerminalAgain) {
  screen_.Print("still here");
  frontend_->Present(screen_, true);
  (void)Drain();
  EXPECT_FALSE(frontend_->Exec("/nonexistent/BIN/HALVO"));
  const std::string sent = Drain();
  const auto left = sent.find("\x1b[?1049l");
  const auto back = sent.find("\x1b[?1049h");
  ASSERT_NE(left, std::string::npos) << sent;
  ASSERT_NE(back, std::string::npos) << sent;
  EXPECT_LT(left, back);
  EXPECT_NE(sent.find("still here", back), std::string::npos) << "the screen is drawn again";
  termios now{};
  ASSERT_EQ(::tcgetattr(slave_, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(FrontendOnPty, ResizeRedrawsAndASmallTerminalGetsTheMessage) {
  screen_.Print("Loading");
  frontend_->Present(screen_, true);
  (void)Drain();
  winsize small{};
  small.ws_col = 70;
  small.ws_row = 20;
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &small), 0);
  // The pseudo-terminal is not this process's controlling terminal, so the
  // resize signal is sent by hand.
  ::raise(SIGWINCH);
  frontend_->Present(screen_, true);
  const std::string message = Drain();
  EXPECT_NE(message.find("The terminal is too small."), std::string::npos) << message;
  EXPECT_NE(message.find("this one is 70 x 20."), std::string::npos) << message;
  winsize large{};
  large.ws_col = 80;
  large.ws_row = 25;
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &large), 0);
  ::raise(SIGWINCH);
  frontend_->Present(screen_, true);
  EXPECT_NE(Drain().find("Loading"), std::string::npos);
}

// What the screen owes, counted as it is painted. It paints nothing, so
// that the frames send nothing the test would have to read.
class CountedPaint final : public services::DeferredPaint {
 public:
  int paints = 0;
  void Paint(services::Screen&) override { ++paints; }
};

// The run loop's pass: a step that leaves the screen owing a paint, a key
// poll, a look at the clock. The front end paints what is owed only for the
// frames it sends, and asks the terminal for keys at most once a millisecond.
TEST_F(FrontendOnPty, ABusyLoopPaintsOnlyForFramesAndPollsAtABoundedRate) {
  (void)Drain();
  CountedPaint paint;
  const auto frames_before = frontend_->frames_sent();
  const auto polls_before = frontend_->key_polls();
  // Long enough for a few frames.
  const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double, std::milli> took{};
  while (took < std::chrono::milliseconds(100)) {
    for (int pass = 0; pass < 1000; ++pass) {
      screen_.Defer(paint);
      (void)frontend_->PollKey();
      (void)frontend_->Now();
    }
    took = std::chrono::steady_clock::now() - start;
  }
  screen_.Settle();
  const auto frames = frontend_->frames_sent() - frames_before;
  EXPECT_GE(frames, 1u);
  EXPECT_LE(static_cast<std::uint64_t>(paint.paints), frames + 1) << "frames " << frames;
  EXPECT_LE(frontend_->key_polls() - polls_before, took.count() + 2) << took.count() << " ms";
  EXPECT_GE(frontend_->key_polls() - polls_before, 1u);
}

// A key is asked for at the first pass whose look at the clock is a
// millisecond past the last time the terminal was asked: a key waiting that
// long is never left for a later pass.
TEST_F(FrontendOnPty, AKeyComesInTheFirstPassAMillisecondAfterItArrived) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int pass = 0; pass < 1000; ++pass) {
      (void)frontend_->Now();
      ASSERT_EQ(frontend_->PollKey(), "");
    }
    Type("k");
    pollfd ready{slave_, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    const auto arrived = std::chrono::steady_clock::now();
    std::string key;
    while (key.empty()) {
      // Two milliseconds: the front end's clock and this one may differ
      // by a little.
      const bool overdue =
          std::chrono::steady_clock::now() - arrived >= std::chrono::milliseconds(2);
      (void)frontend_->Now();
      key = frontend_->PollKey();
      ASSERT_TRUE(!key.empty() || !overdue) << "a pass went without the key";
    }
    EXPECT_EQ(key, "k");
  }
}

// The run loop leaves out the polls the front end lets it skip, and its
// looks at the clock with them: a key still comes within the bound, the
// skips never pass their most, and after a sleep the next poll asks.
TEST_F(FrontendOnPty, ALoopThatSkipsPollsStillHasAKeyWithinTheBound) {
  constexpr int kMost = terminal::TerminalFrontend::kMostPollsSkipped;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int skip = 0;
    int skipped = 0;
    for (int pass = 0; pass < 100000; ++pass) {
      if (skip > 0) {
        --skip;
        ++skipped;
        continue;
      }
      ASSERT_EQ(frontend_->PollKey(), "");
      (void)frontend_->Now();
      skip = frontend_->PollsToSkip();
      ASSERT_GE(skip, 0);
      ASSERT_LE(skip, kMost);
    }
    EXPECT_GT(skipped, 0) << "a busy loop skips polls";
    Type("k");
    pollfd ready{slave_, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    const auto arrived = std::chrono::steady_clock::now();
    std::string key;
    while (key.empty()) {
      if (skip > 0) {
        --skip;
        continue;
      }
      // As the test without skips, at every pass that polls: two
      // milliseconds for the clocks to differ by a little. (A skipped pass
      // asks nothing, so a test held up there proves nothing.)
      const bool overdue =
          std::chrono::steady_clock::now() - arrived >= std::chrono::milliseconds(2);
      key = frontend_->PollKey();
      (void)frontend_->Now();
      skip = frontend_->PollsToSkip();
      ASSERT_TRUE(!key.empty() || !overdue) << "a poll went without the key";
    }
    EXPECT_EQ(key, "k");
  }
  frontend_->Sleep(0.001);
  EXPECT_EQ(frontend_->PollsToSkip(), 0) << "a key typed during the sleep is asked for at once";
}

// A change is shown by the next look at the keys or the clock once the
// frame interval has passed, though nothing waits.
TEST_F(FrontendOnPty, ChangesAreShownFromPollsAndLooksAtTheClock) {
  (void)Drain();
  const auto interval =
      terminal::TerminalFrontend::kTextFrameInterval + std::chrono::milliseconds(5);
  screen_.Print("seen by a poll");
  std::this_thread::sleep_for(interval);
  EXPECT_EQ(frontend_->PollKey(), "");
  EXPECT_NE(Drain().find("seen by a poll"), std::string::npos);
  screen_.Print(" and by the clock");
  std::this_thread::sleep_for(interval);
  (void)frontend_->Now();
  EXPECT_NE(Drain().find("and by the clock"), std::string::npos);
}

}  // namespace
