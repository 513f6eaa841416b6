#include "shell/run_shell.h"

#include "core/system.h"

namespace shell {

// The simplest honest prompt until the shell proper is in place: it reads
// lines until exit or reboot.
void RunShell(core::System& sys, std::string_view command) {
  if (!command.empty()) return;
  for (;;) {
    const std::string line = sys.keyboard().ReadLine("[root@ostrel /]# ");
    if (line == "exit") return;
    if (line == "reboot") {
      sys.state.Reboot = 1;
      return;
    }
  }
}

}  // namespace shell
