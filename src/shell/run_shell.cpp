#include "shell/run_shell.h"

#include <optional>

#include "core/system.h"
#include "core/util.h"
#include "hlvfs/store.h"
#include "services/basic_number.h"
#include "shell/builtins.h"
#include "shell/console_colours.h"
#include "shell/run_loop.h"
#include "text/split_line.h"

namespace shell {

namespace {

// "username" and "host" are printed as they stand.
constexpr std::string_view kPromptStart = "[username@host /";
constexpr std::string_view kPromptEnd = "]# ";
constexpr std::string_view kProgramExtension = ".ks5";
constexpr std::string_view kExitWord = "exit";
constexpr std::string_view kRebootWord = "reboot";

// Loads the program word names (or its ".ks5" companion) and runs it to its
// end. True when a program ran.
bool StartProgram(core::System& sys, const std::string& word, RunState& run,
                  const ShellHooks& hooks) {
  auto& state = sys.state;
  const std::int32_t file = hlvfs::FindEntry(sys, word, hlvfs::kFileKind);
  if (file == 0) return false;
  run.count_before = state.nThreads;
  if (hooks.load_program) hooks.load_program(sys, hlvfs::HexId(file));
  if (state.nThreads <= run.count_before) {
    const std::int32_t companion =
        hlvfs::FindEntry(sys, word + std::string(kProgramExtension), hlvfs::kFileKind);
    if (companion != 0) {
      run.count_before = state.nThreads;
      if (hooks.load_program) hooks.load_program(sys, hlvfs::HexId(companion));
    }
  }
  if (state.nThreads <= run.count_before) return false;
  RunLoop(sys, run, hooks.run_step);
  auto& screen = sys.screen();
  screen.Print("\r");
  screen.PrintLine("DEBUG: '" + word + "' executed with" +
                   services::BasicNumberText(state.CPS, /*single_precision=*/false) +
                   "CPS (cycles/sec.)");
  run.cycles = 0;
  return true;
}

// A creation the store refused (a list whose count is full or damaged) is
// said in the shell's error colour, so that no command seems to succeed.
void ShowStoreRefusal(core::System& sys) {
  const std::string refusal = hlvfs::TakeStoreRefusal(sys);
  if (refusal.empty()) return;
  auto& screen = sys.screen();
  screen.SetForeground(kColourLightRed);
  screen.PrintLine(refusal);
  screen.SetForeground(kColourNormal);
}

}  // namespace

std::string PromptPath(core::System& sys) {
  std::string path;
  std::int32_t dir = sys.state.CurDir;
  // A chain longer than any list can hold is a loop in damaged records.
  for (int steps = 0; dir != 0 && steps < hlvfs::kMaxRecords; ++steps) {
    const auto place = hlvfs::DecodeEntryPlace(hlvfs::EntryById(sys, dir, hlvfs::kDirKind));
    if (!place) break;
    path = path.empty() ? place->name : place->name + "/" + path;
    dir = place->parent;
  }
  return path;
}

void RunShell(core::System& sys, std::string_view command) {
  RunShell(sys, command, DefaultShellHooks());
}

void RunShell(core::System& sys, std::string_view command, const ShellHooks& hooks) {
  std::optional<std::int32_t> prompt_dir;
  std::string prompt_path;
  RunState run;
  text::TokenList line;
  for (;;) {
    if (prompt_dir != sys.state.CurDir) {
      prompt_path = PromptPath(sys);
      prompt_dir = sys.state.CurDir;
    }
    ShowStoreRefusal(sys);
    std::string text;
    if (command.empty()) {
      sys.screen().Print(std::string(kPromptStart) + prompt_path + std::string(kPromptEnd));
      text = sys.keyboard().ReadLine();
    } else {
      text = std::string(command);
    }
    line = text::SplitLine(core::Trim(text), " ", false);
    // A line that ran a program is spent: no built-in command sees it.
    if (StartProgram(sys, GetItem(line, 1), run, hooks)) line = {};
    DispatchBuiltin(sys, line, hooks);
    ShowStoreRefusal(sys);
    if (!command.empty()) break;
    const std::string word = GetItem(line, 1);
    if (word == kExitWord || word == kRebootWord) break;
  }
  if (GetItem(line, 1) == kRebootWord) sys.state.Reboot = 1;
}

}  // namespace shell
