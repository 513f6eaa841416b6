#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace terminal_test {

// The output and exit status of a program run to its end.
struct ProgramResult {
  int status = -1;
  std::string output;
};
[[nodiscard]] ProgramResult RunProgram(const std::vector<std::string>& argv);

// The first child process of a process (from /proc), 0 when it has none.
[[nodiscard]] int FirstChildOf(int parent);

// A tmux server of its own (a private socket, no user configuration) with one
// window running a plain shell, for driving a program as a person would:
// type into it, wait for texts on its screen, capture the screen.
class TmuxSession {
 public:
  TmuxSession(const std::filesystem::path& directory, int width, int height);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Types text literally.
  void Type(std::string_view text);
  // Presses keys by tmux's names ("Enter", "BSpace", "Escape", "Up", "C-c").
  void Press(std::string_view key_name);
  // Types a line and Enter.
  void TypeLine(std::string_view line) {
    Type(line);
    Press("Enter");
  }

  // The visible screen; with colours, with their escape sequences.
  [[nodiscard]] std::string Capture(bool colours = false);
  // Waits until text is on the screen; false after the timeout. Captures
  // drop the blanks at the end of a line, so texts to wait for should not
  // end in one.
  [[nodiscard]] bool WaitFor(std::string_view text, std::chrono::milliseconds timeout);
  // Waits until one of the texts is on the screen; the index of the first
  // seen, or -1 after the timeout.
  [[nodiscard]] int WaitForAny(const std::vector<std::string>& texts,
                               std::chrono::milliseconds timeout);
  // Waits until text has left the screen; false after the timeout.
  [[nodiscard]] bool WaitForGone(std::string_view text, std::chrono::milliseconds timeout);
  // A tmux format of the window (display-message -p), such as
  // "#{alternate_on}".
  [[nodiscard]] std::string Query(std::string_view format);
  void Resize(int width, int height);

 private:
  [[nodiscard]] ProgramResult Tmux(std::vector<std::string> arguments);

  std::filesystem::path socket_;
  bool started_ = false;
};

}  // namespace terminal_test
