#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "services/frontend.h"
#include "services/host_files.h"
#include "services/random.h"
#include "services/screen.h"

namespace services {

// The keyboard as BASIC programs read it.
class Keyboard {
 public:
  Keyboard(Frontend& frontend, Screen& screen) : frontend_(frontend), screen_(screen) {}

  // INKEY$: "" / one character / byte 0 + scan code, no echo, no wait.
  [[nodiscard]] std::string Poll() { return frontend_.PollKey(); }
  // How many of the next polls a busy loop may leave out, each read as no
  // key (see Frontend::PollsToSkip).
  [[nodiscard]] int PollsToSkip() { return frontend_.PollsToSkip(); }
  // Waits for one key; the screen is presented first.
  [[nodiscard]] std::string Wait();
  // LINE INPUT: the prompt, then the typed line echoed at the cursor;
  // Backspace takes back a character, Enter ends the line (not part of it).
  [[nodiscard]] std::string ReadLine(std::string_view prompt = {});

 private:
  Frontend& frontend_;
  Screen& screen_;
};

// The clock: seconds since midnight, the time and date texts, sleeping waits.
class Clock {
 public:
  explicit Clock(Frontend& frontend) : frontend_(frontend) {}

  // TIMER: seconds since midnight with fractions.
  [[nodiscard]] double Timer() { return frontend_.Now().seconds; }
  // TIME$: "hh:mm:ss".
  [[nodiscard]] std::string TimeText();
  // DATE$: "mm-dd-yyyy".
  [[nodiscard]] std::string DateText();
  // Waits until the clock has moved on by seconds (across midnight too),
  // sleeping rather than spinning.
  void Wait(double seconds);

 private:
  Frontend& frontend_;
};

// What the configuration memory of the machine reports, in KB.
struct Machine {
  int base_kb = 640;
  int extended_kb = 0;  // above 1 MB, capped at 65535

  // Base 640 KB and the host's memory above 1 MB.
  static Machine FromHost();
};

// The host surface one run of the environment stands on.
struct Host {
  Host(Frontend& frontend, std::filesystem::path root, Machine machine = Machine::FromHost())
      : Host(frontend, HostFiles(std::move(root)), machine) {}
  // On host files of another tree (one in memory).
  Host(Frontend& frontend, HostFiles host_files, Machine machine)
      : frontend(frontend),
        keyboard(frontend, screen),
        clock(frontend),
        files(std::move(host_files)),
        machine(machine) {}

  // Shows the screen now.
  void Present() { frontend.Present(screen, true); }

  Frontend& frontend;
  Screen screen;
  Keyboard keyboard;
  Clock clock;
  HostFiles files;
  Machine machine;
  // Whether the script runner shows a program's state before every step.
  // The user can turn it off (HALVO_TRACE=off) to watch what a program writes
  // and draws; it lasts for the host's life, through reboots.
  bool state_trace = true;
};

// The environment variable that chooses the state trace, and its reading:
// "off" (in any case) turns the trace off; anything else, or no value, keeps
// it.
inline constexpr const char* kStateTraceVariable = "HALVO_TRACE";
[[nodiscard]] bool StateTraceWanted(const char* value);

}  // namespace services
