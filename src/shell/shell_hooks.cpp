#include "shell/run_shell.h"

namespace shell {

// The one place where the shell meets the program loader and runner, the
// compiler and the editor. A hook that is not bound yet does nothing: no file
// loads as a program, compile shows only its report, edit does nothing.
ShellHooks DefaultShellHooks() {
  ShellHooks hooks;
  return hooks;
}

}  // namespace shell
