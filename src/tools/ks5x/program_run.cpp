/*
 * Runs one program alone in a fresh workspace and turns the way it stopped into an exit status.
 * RunProgram reads the key text, brings the program in, sets the display mode, asks Refusal
 * whether it can load, and loads it. Then it queues the keys, hooks the screen's printing to out
 * and lets Step drive the run loop. These stages work on the same System, so their order matters.
 */
#include "tools/ks5x/program_run.h"

#include <array>
#include <exception>

#include "core/errors.h"
#include "display/screen_modes.h"
#include "execute/loader.h"
#include "execute/runner.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "ks5x/program_format.h"
#include "shell/run_loop.h"
#include "tools/ks5x/compile_step.h"
#include "tools/ks5x/key_text.h"
#include "tools/ks5x/workspace.h"
#include "wrapper/xmem.h"

namespace ks5x_tool {

namespace {

constexpr std::string_view kMode13 = "QB13";
constexpr std::string_view kEndCommand = "end";
constexpr std::string_view kAnyVersion = "00";
constexpr char kScreenLineEnd = 13;
// The keyboard gives no key between two presses; without the gap a key
// pressed twice would read as held.
const std::string kReleased;

// The field has no terminating zero, so its size is passed along. The view points into the field
// and must not outlive it.
std::string_view Text(const std::array<char, 2>& field) {
  return {field.data(), field.size()};
}

// Why the loader would refuse the program, checked in its order; nothing
// when it would load it.
std::optional<std::string> Refusal(core::System& sys, std::string_view file) {
  const auto decoded = ks5x::DecodeProgramHeader(file);
  if (!decoded || decoded->magic != ks5x::kProgramMagic) return "not a KS5x program";
  const ks5x::ProgramHeader& header = *decoded;
  const std::string_view table_version = Text(sys.commands[0].version);
  // Versions compare as text, character by character, so "09" is below "10".
  if (Text(header.version) > table_version) {
    return "compiled for command table version " + std::string(Text(header.version)) +
           ", newer than this system's " + std::string(table_version);
  }
  if (header.signature != ks5x::kProgramSignature) {
    return "its signature is not that of a KS5x program";
  }
  const core::DisplayState& display = sys.display;
  struct Need {
    std::string_view name;
    std::int16_t has;
    std::int16_t needs;
  };
  const std::array<Need, 5> needs = {{
      {"xRes", display.xRes, header.xRes},
      {"yRes", display.yRes, header.yRes},
      {"Colors", display.cRange, header.Colors},
      {"TXTxRes", display.TXTxRes, header.TXTxRes},
      {"TXTyRes", display.TXTyRes, header.TXTyRes},
  }};
  // The first value that falls short is the one reported; a display that offers more than is
  // needed passes.
  for (const Need& need : needs) {
    if (need.has < need.needs) {
      return "it needs a display with " + std::string(need.name) + " " +
             std::to_string(need.needs) + ", the display has " + std::to_string(need.has) +
             (display.GFX == 0 ? " (--mode 13 starts it in mode 13h)" : "");
    }
  }
  if (header.xMem != 0) {
    if (sys.state.PMode == 0) {
      return "it asks for " + std::to_string(header.xMem) +
             " bytes of extended memory, and the memory kit is not running";
    }
    const std::int64_t largest = wrapper::LargestFreeXMem(sys);
    // The reserve is added in 64 bits, so the sum cannot overflow. If 1000 bytes were free and the
    // reserve were 100, a request for 900 would pass and one for 901 would be refused, naming 900
    // as what can be had.
    if (std::int64_t{header.xMem} + execute::kMemoryReserve > largest) {
      return "it asks for " + std::to_string(header.xMem) + " bytes of extended memory; " +
             std::to_string(std::max<std::int64_t>(0, largest - execute::kMemoryReserve)) +
             " can be had";
    }
  }
  return std::nullopt;
}

// Whether the command the program fetches next is "end".
bool NextIsEnd(core::System& sys, const core::ProcessRecord& record, std::uint8_t end_command) {
  // BufferLoc counts from 1 in a buffer that starts at curloc: with curloc 100 and BufferLoc 3 the
  // next byte is at offset 102, in buffer[2]. A position outside the code is no "end"; one outside
  // the buffer is read from extended memory.
  const std::int64_t offset = std::int64_t{record.curloc} + record.BufferLoc - 1;
  if (offset < 0 || offset >= record.lenght) return false;
  if (record.BufferLoc >= 1 && record.BufferLoc <= static_cast<int>(record.buffer.size())) {
    return static_cast<std::uint8_t>(record.buffer[record.BufferLoc - 1]) == end_command;
  }
  const std::string byte = wrapper::ReadXMem(sys, record.ks5, static_cast<std::int32_t>(offset), 1);
  return !byte.empty() && static_cast<std::uint8_t>(byte[0]) == end_command;
}

bool IsEndKey(std::int16_t key_code) {
  return key_code == execute::kCtrlDelKeyCode || key_code == execute::kAltDelKeyCode;
}

// Steps the only program through the run loop; answers how it stopped.
int Step(Workspace& workspace, const RunOptions& options) {
  core::System& sys = workspace.sys();
  const auto end_command =
      static_cast<std::uint8_t>(ks5x::LookupCommand(sys.commands, kEndCommand, 0, kAnyVersion));
  std::uint64_t steps = 0;
  int status = kRunStoppedEarly;
  shell::RunState run;
  run.count_before = 0;
  shell::RunLoop(sys, run, [&](core::System& s, int process) {
    // Checked before the step, so a limit of 5 lets five commands run and the sixth pass ends the
    // program.
    if (options.max_steps && steps >= *options.max_steps) {
      status = kRunStepLimit;
      return execute::CallEndKS(s, process);
    }
    // Has to be worked out before RunKSCMD, after which the process may be gone. A pending end key
    // counts as an early stop even when "end" is next.
    const bool ends = !IsEndKey(s.state.KeyCode) &&
                      NextIsEnd(s, s.processes[static_cast<std::size_t>(process - 1)], end_command);
    execute::RunKSCMD(s, process);
    ++steps;
    // With no process left this step was the last, so what was seen before it decides the status.
    if (s.state.nThreads == 0) status = ends ? kRunEnded : kRunStoppedEarly;
  });
  return status;
}

}  // namespace

int RunProgram(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const KeyTextResult keys = ParseKeyText(options.keys);
  if (!keys.error.empty()) {
    err << "ks5x: --keys: " << keys.error << "\n";
    return kRunNotLoaded;
  }
  try {
    Workspace workspace;
    core::System& sys = workspace.sys();
    const ProgramBytes bytes = BringProgram(workspace, options.program);
    if (!bytes.error.empty()) {
      err << "ks5x: " << options.program << ": " << bytes.error << "\n";
      return kRunNotLoaded;
    }
    // Comes before Refusal, which measures the program's needs against the current display.
    if (options.mode13) display::SetScreenMode(sys, kMode13, 0);
    if (const auto refusal = Refusal(sys, bytes.program)) {
      err << "ks5x: " << options.program << ": " << *refusal << "\n";
      return kRunNotLoaded;
    }
    // The load below goes by the id of a virtual file, so a program that was not compiled here is
    // stored as one first.
    if (!bytes.compiled_here && !workspace.PutFile(bytes.name, bytes.program)) {
      err << "ks5x: " << options.program << ": its name cannot be a virtual file's\n";
      return kRunNotLoaded;
    }
    execute::LoadProgram(sys, hlvfs::HexId(workspace.FileId(bytes.name)));
    // The process count tells whether the load worked: exactly one means the program is in.
    if (sys.state.nThreads != 1) {
      err << "ks5x: " << options.program
          << ": the packed body is damaged or the memory blocks cannot be had\n";
      return kRunNotLoaded;
    }

    // Keys "ab" are queued as a, released, b, released.
    for (const std::string& key : keys.keys) {
      workspace.frontend().Key(key);
      workspace.frontend().Key(kReleased);
    }
    workspace.screen().set_print_hook([&out](std::string_view text, bool newline) {
      for (const char c : text) out.put(c == kScreenLineEnd ? '\n' : c);
      if (newline) out.put('\n');
    });
    const int status = Step(workspace, options);
    workspace.screen().set_print_hook({});
    out.flush();
    if (options.png) {
      // A picture that cannot be written replaces the program's own status with 1, although its
      // output has already gone out.
      try {
        workspace.frontend().WritePng(*options.png);
      } catch (const std::exception& failure) {
        err << "ks5x: " << failure.what() << "\n";
        return kRunNotLoaded;
      }
    }
    return status;
  } catch (const core::CrashError& crash) {
    err << "ks5x: the system stopped with error " << crash.code << "\n";
  } catch (const std::exception& failure) {
    err << "ks5x: " << failure.what() << "\n";
  }
  // Reached only after a caught failure, since the try block returns on its own paths.
  return kRunNotLoaded;
}

}  // namespace ks5x_tool
