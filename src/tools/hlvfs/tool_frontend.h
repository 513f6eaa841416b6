#pragma once

#include "services/frontend.h"

namespace hlvfs::tool {

// The host surface of a command-line run: no keys, no screen, the real clock.
// Nothing the tool calls waits for a key; if something did, it would get none
// rather than hang.
class ToolFrontend : public services::Frontend {
 public:
  std::string PollKey() override { return {}; }
  std::string WaitKey() override { return {}; }
  void Present(const services::Screen&, bool) override {}
  services::WallTime Now() override;
  void Sleep(double) override {}
  bool Exec(const std::string&) override { return false; }
};

}  // namespace hlvfs::tool
