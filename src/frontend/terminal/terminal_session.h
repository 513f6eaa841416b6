#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/terminal/colours.h"
#include "frontend/terminal/key_parser.h"
#include "frontend/terminal/terminfo.h"

namespace terminal {

// The signal (SIGTERM, SIGHUP) that asked the program to end, or 0.
[[nodiscard]] int RequestedEnd();

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixel_width = 0;  // 0 when the terminal does not say
  int pixel_height = 0;
};

// The terminal as this program holds it: raw input, the alternate screen,
// and the promise to give it back as it was on every way out (normal end,
// exec, the signals that end a program, exit()).
class TerminalSession {
 public:
  TerminalSession(int input_fd, int output_fd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal: raw mode, alternate screen, restore handlers. False
  // with a reason when the descriptors are no terminal.
  [[nodiscard]] bool Enter(std::string& error);
  // Gives the terminal back as it was. Safe to call again.
  void Leave();
  bool active() const { return active_; }

  // An answer to the questions asked when the terminal is taken: switches on
  // the keyboard report the terminal has (the kitty protocol's disambiguated
  // escape codes, or else xterm's modifyOtherKeys), which every way out
  // switches off again.
  void TakeAnswer(TerminalReply reply);
  bool kitty_keyboard() const { return kitty_keyboard_; }

  // Sends bytes, all of them (a terminal that has gone away takes none).
  void Write(std::string_view bytes);
  [[nodiscard]] TerminalSize Size() const;

  // A descriptor that becomes readable when the terminal was resized.
  int resize_fd() const { return resize_fd_; }
  // True once per resize since the last call.
  [[nodiscard]] bool TakeResize();

  int input_fd() const { return input_fd_; }
  const TerminalDescription& description() const { return description_; }
  ColourDepth depth() const { return depth_; }
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  int input_fd_;
  int output_fd_;
  int resize_fd_ = -1;
  bool active_ = false;
  bool described_ = false;
  TerminalDescription description_;
  ColourDepth depth_ = ColourDepth::kAnsi16;
  std::uint64_t bytes_written_ = 0;
  bool kitty_keyboard_ = false;
  bool modify_other_keys_ = false;
  std::string keyboard_off_;  // what undoes the keyboard report in force
};

}  // namespace terminal
