#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace shell {

// What the shell calls in the subsystems that start programs, compile and
// edit. DefaultShellHooks binds each to its subsystem; tests bind their own.
// A hook left empty does nothing.
struct ShellHooks {
  // LoadProgram: the 8-digit identifier text of a file; success shows only as
  // nThreads having grown by one.
  std::function<void(core::System&, const std::string& id)> load_program;
  // RunKSCMD: one step of the process with that number (counting from 1); a
  // process that ends lowers nThreads.
  std::function<void(core::System&, int process_number)> run_step;
  // CompileScript (source path, executable path); its result is not used.
  std::function<void(core::System&, const std::string& source, const std::string& output)>
      compile_script;
  // EditFile (path, which may be empty).
  std::function<void(core::System&, const std::string& path)> edit_file;
};

[[nodiscard]] ShellHooks DefaultShellHooks();

// The command prompt. With an empty command it is the interactive loop: the
// prompt, a line, its dispatch, until exit or reboot (which sets Reboot).
// With a command text it runs that one line and returns.
void RunShell(core::System& sys, std::string_view command);
void RunShell(core::System& sys, std::string_view command, const ShellHooks& hooks);

// The path shown in the prompt: the names from the root down to CurDir,
// joined by "/"; empty at the root. A directory whose record is missing ends
// the walk there.
[[nodiscard]] std::string PromptPath(core::System& sys);

}  // namespace shell
