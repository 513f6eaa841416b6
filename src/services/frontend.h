#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace services {

class Screen;

// A wall-clock reading in local time.
struct WallTime {
  int year = 2000;
  int month = 1;       // 1-12
  int day = 1;         // 1-31
  double seconds = 0;  // seconds since midnight, with fractions
};

// The wall clock of the machine the program runs on.
[[nodiscard]] WallTime LocalWallTime();

// The local wall time of clock readings, for a front end that reads the clock
// many times a second: the calendar of a second is worked out once, since the
// time zone's rules move the reading only at whole seconds.
class WallClock {
 public:
  using Reading = std::chrono::system_clock::time_point;
  // Inline, as a front end asks on every pass: within the second worked out
  // last it only adds the fraction.
  [[nodiscard]] WallTime At(Reading reading) {
    const std::int64_t since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(reading.time_since_epoch()).count();
    if (!known_ || since_epoch < second_start_ ||
        since_epoch - second_start_ >= kNanosecondsPerSecond) {
      WorkOutSecond(since_epoch);
    }
    WallTime wall = start_of_second_;
    wall.seconds += static_cast<double>(since_epoch - second_start_) / 1e9;
    return wall;
  }

 private:
  static constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
  // Works out the local calendar and time of the second since_epoch lies in.
  void WorkOutSecond(std::int64_t since_epoch);

  // The second worked out last, as nanoseconds since the epoch at its start.
  std::int64_t second_start_ = 0;
  bool known_ = false;
  WallTime start_of_second_;
};

// Thrown by PollKey or WaitKey when the user ends the program from outside
// it, as by closing its window: the run shuts down as after "exit" and the
// program ends with status 0. Only polls and waits throw it, since there the
// system stands between two of its operations and no file is half written.
struct EndRequested {};

// The outside parts of the host surface that differ between the terminal and
// the scripted front end: where keys come from, where the screen goes, what
// time it is and how a program is replaced. Everything else of the host
// surface is shared code on top of this.
class Frontend {
 public:
  virtual ~Frontend() = default;

  // A key without waiting: "" for none, one character, or byte 0 followed by
  // the scan code for an extended key.
  virtual std::string PollKey() = 0;
  // Waits for one key. The screen has been presented before this is called.
  virtual std::string WaitKey() = 0;

  // Shows the screen. With force false a front end may skip the frame to keep
  // within its frame-rate bound; force true is used before every wait.
  virtual void Present(const Screen& screen, bool force) = 0;

  virtual WallTime Now() = 0;

  // How many of the run loop's next key polls, with the look at the clock
  // that follows each, it may leave out, taking each as no key: a front end
  // on real time may allow a few while nothing waits to be read, since
  // those passes are over long before its poll would ask for keys again.
  // The default, 0, keeps every poll, as a clock that moves with the polls
  // needs.
  virtual int PollsToSkip() { return 0; }
  // Sleeps for the given seconds (the scripted front end moves its virtual
  // clock instead).
  virtual void Sleep(double seconds) = 0;

  // Replaces the running program by the host executable at host_path. The
  // terminal front end restores the terminal first and does not return on
  // success; on failure it returns false.
  virtual bool Exec(const std::string& host_path) = 0;
};

}  // namespace services
