#include "shell/run_shell.h"

#include "compiler/compiler.h"

namespace shell {

// The one place where the shell meets the program loader and runner, the
// compiler and the editor. A hook that is not bound yet does nothing.
ShellHooks DefaultShellHooks() {
  ShellHooks hooks;
  hooks.compile_script = [](core::System& sys, const std::string& source,
                            const std::string& output) {
    (void)compiler::CompileScript(sys, source, output);
  };
  return hooks;
}

}  // namespace shell
