#pragma once

// A virtual X server of the test's own (Xvfb), and what a person sees on it:
// the windows of a process, their pixels, and the close button.

#include <sys/types.h>

#include <optional>
#include <string>

#include "services/screenshot.h"

namespace test_support {

class XDisplay {
 public:
  // Starts Xvfb on a free display number; started() tells whether it runs.
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool started() const { return connection_ != nullptr; }
  // The DISPLAY value for programs on it (":N").
  const std::string& name() const { return name_; }

  // The viewable top-level window that the process pid opened (its
  // _NET_WM_PID), 0 when there is none.
  [[nodiscard]] unsigned long WindowOf(pid_t pid) const;
  // The window's pixels as they are on the screen; nullopt when the window
  // is gone.
  [[nodiscard]] std::optional<services::RgbaImage> Shot(unsigned long window) const;
  // Asks the window to close, as its close button does.
  void AskToClose(unsigned long window) const;

 private:
  pid_t server_ = -1;
  std::string name_;
  void* connection_ = nullptr;  // Display*, kept out of this header
};

}  // namespace test_support
