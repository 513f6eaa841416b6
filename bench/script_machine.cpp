// Passes per second of the prompt's run loop over busy KS5x programs: a
// counting loop with arithmetic, a comparison and a jump per turn, with its
// blocks in extended memory (the kit running) and in swap files (the kit
// off), alone and four side by side. Every pass shows the state trace, as the
// machine always does. One run prints the best of several.
//
//   bench_script_machine [passes]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/compiler.h"
#include "core/system.h"
#include "execute/loader.h"
#include "execute/runner.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "shell/run_loop.h"
#include "wrapper/xmem.h"

namespace {

constexpr int kRounds = 3;

// Each turn of the loop is four records: f++, %add, i<<, jmp.
std::string BusySource(int turns) {
  return "%set i, 0\r\n"
         "%set s, 0\r\n"
         "$set t, \"text\"\r\n"
         "top:\r\n"
         "i++\r\n"
         "%add 3, s\r\n"
         "i<< i, " +
         std::to_string(turns) +
         "\r\n"
         "jmp top\r\n"
         "}\r\n"
         "end\r\n";
}

struct Result {
  double seconds = 0;
  long long passes = 0;
};

Result RunOnce(bool kit, int programs, int turns) {
  scripted::Session session;
  core::System sys(session.host);
  scripted::MakeWorkFolders(sys);
  hlvfs::MakeDir(sys, "Halvo");
  ks5x::LoadCommandTable(sys.commands);
  session.frontend.set_idle_poll_limit(0);  // the programs run without keys
  if (kit && wrapper::StartXMemKit(sys) == 0) sys.state.PMode = 1;

  const std::string source = BusySource(turns);
  hlvfs::NewFile(sys, "busy");
  const auto handle = hlvfs::OpenVFile(sys, "busy", hlvfs::kEmptyFirst);
  (void)hlvfs::AppendVFile(sys, source, hlvfs::kNoEndCharacter, handle);
  if (compiler::CompileScript(sys, "busy", "busy.ks5") != compiler::kCompileOk) {
    std::fprintf(stderr, "the busy program does not compile\n");
    std::exit(1);
  }
  const std::string id = hlvfs::HexId(hlvfs::FindEntry(sys, "busy.ks5", hlvfs::kFileKind));
  for (int p = 0; p < programs; ++p) execute::LoadProgram(sys, id);

  shell::RunState run;
  const auto start = std::chrono::steady_clock::now();
  shell::RunLoop(sys, run, [](core::System& s, int process) { execute::RunKSCMD(s, process); });
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), run.cycles};
}

void Measure(const char* what, bool kit, int programs, int turns) {
  double best = 0;
  long long passes = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Result result = RunOnce(kit, programs, turns);
    best = std::max(best, static_cast<double>(result.passes) / result.seconds);
    passes = result.passes;
  }
  std::printf("%-34s %9lld passes  %12.0f passes/s  %12.0f steps/s\n", what, passes, best,
              best * programs);
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int turns = std::max(1, passes / 4);
  Measure("one program, extended memory", true, 1, turns);
  Measure("four programs, extended memory", true, 4, turns);
  Measure("one program, swap files", false, 1, turns / 4);
  return 0;
}
