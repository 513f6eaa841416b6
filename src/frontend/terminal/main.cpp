// BIN/HALVO on a terminal: the environment on the terminal front end, rooted
// at the installation folder it is started in.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "boot/startup.h"
#include "frontend/terminal/terminal_frontend.h"
#include "services/host.h"

int main() {
  std::error_code cwd_error;
  const std::filesystem::path root = std::filesystem::current_path(cwd_error);
  if (cwd_error) {
    std::fprintf(stderr, "halvo: cannot find the installation folder: %s\n",
                 cwd_error.message().c_str());
    return 1;
  }
  terminal::TerminalFrontend frontend;
  std::string error;
  if (!frontend.Start(error)) {
    std::fprintf(stderr, "halvo: %s\n", error.c_str());
    return 1;
  }
  int status = 1;
  try {
    services::Host host(frontend, root);
    // The environment survives the crash screen's start of BIN/HALVO afresh.
    host.state_trace = services::StateTraceWanted(std::getenv(services::kStateTraceVariable));
    frontend.Attach(host.screen);
    status = boot::RunHalvo(host);
  } catch (const std::exception& failure) {
    frontend.Stop();
    std::fprintf(stderr, "halvo: %s\n", failure.what());
    return 1;
  }
  frontend.Stop();
  return status;
}
