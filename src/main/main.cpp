// BIN/HALVO: the environment on the front end the user chose, rooted at the
// installation folder it is started in. The terminal is the default; the
// option "--window", or HALVO_FRONTEND=window in the environment (which a
// restart from the crash screen keeps), opens a window instead.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "boot/run_lock.h"
#include "boot/startup.h"
#include "frontend/terminal/terminal_frontend.h"
#include "frontend/window/window_frontend.h"
#include "services/host.h"
#include "services/host_errors.h"

namespace {

constexpr std::string_view kWindowOption = "--window";
constexpr const char* kFrontendVariable = "HALVO_FRONTEND";
constexpr std::string_view kWindowName = "window";

bool WindowChosen(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == kWindowOption) return true;
  }
  const char* chosen = std::getenv(kFrontendVariable);
  return chosen && chosen == kWindowName;
}

// One life of the environment on a front end that has been started.
template <typename FrontendType>
int RunOn(FrontendType& frontend, const std::filesystem::path& root) {
  int status = 1;
  try {
    services::Host host(frontend, root);
    // The environment survives the crash screen's start of BIN/HALVO afresh.
    host.state_trace = services::StateTraceWanted(std::getenv(services::kStateTraceVariable));
    frontend.Attach(host.screen);
    status = boot::RunHalvo(host);
  } catch (const services::HangUp& hang_up) {
    // The shutdown has run: the terminal is given back, then the signal
    // takes its ordinary course.
    frontend.Stop();
    std::signal(hang_up.signal, SIG_DFL);
    std::raise(hang_up.signal);
    return 128 + hang_up.signal;
  } catch (const std::exception& failure) {
    frontend.Stop();
    std::fprintf(stderr, "halvo: %s\n", failure.what());
    return 1;
  }
  frontend.Stop();
  return status;
}

template <typename FrontendType>
int StartAndRun(const std::filesystem::path& root) {
  FrontendType frontend;
  std::string error;
  if (!frontend.Start(error)) {
    std::fprintf(stderr, "halvo: %s\n", error.c_str());
    return 1;
  }
  return RunOn(frontend, root);
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code cwd_error;
  const std::filesystem::path root = std::filesystem::current_path(cwd_error);
  if (cwd_error) {
    std::fprintf(stderr, "halvo: cannot find the installation folder: %s\n",
                 cwd_error.message().c_str());
    return 1;
  }
  // Before the front end or the folder is touched: a second HALVO here would
  // share the store, the work folders and the user list with the first.
  const boot::RunLock run_lock = boot::TakeRunLock(root);
  if (run_lock.refused()) {
    std::fprintf(stderr, "halvo: %s\n", run_lock.refusal.c_str());
    return 1;
  }
  if (WindowChosen(argc, argv)) return StartAndRun<window::WindowFrontend>(root);
  return StartAndRun<terminal::TerminalFrontend>(root);
}
