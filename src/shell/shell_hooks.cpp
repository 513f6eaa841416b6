#include "shell/run_shell.h"

#include "compiler/compiler.h"
#include "editor/editor.h"
#include "execute/loader.h"
#include "execute/runner.h"

namespace shell {

// The one place where the shell meets the program loader and runner, the
// compiler and the editor. A hook that is not bound yet does nothing.
ShellHooks DefaultShellHooks() {
  ShellHooks hooks;
  hooks.load_program = [](core::System& sys, const std::string& id) {
    execute::LoadProgram(sys, id);
  };
  hooks.run_step = &execute::RunStep;
  hooks.compile_script = [](core::System& sys, const std::string& source,
                            const std::string& output) {
    (void)compiler::CompileScript(sys, source, output);
  };
  hooks.edit_file = [](core::System& sys, const std::string& path) { editor::EditFile(sys, path); };
  return hooks;
}

}  // namespace shell
