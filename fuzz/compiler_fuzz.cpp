// Fuzz target for the compiler and the machine behind it: any source text
// must compile or be refused with one of the compiler's codes, and a program
// it compiles must load and run for a bounded number of steps, all in
// bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compiler/compiler.h"
#include "core/system.h"
#include "execute/loader.h"
#include "execute/runner.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "fuzz/prepared_folder.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/command_list.h"
#include "wrapper/xmem.h"

namespace {

constexpr int kStepCap = 2000;
constexpr std::string_view kSource = "fuzz";
constexpr std::string_view kProgram = "fuzz.ks5";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  static std::int32_t source_id = 0;
  static fuzz::PreparedFolder folder(services::Machine{640, 256}, [](core::System& sys) {
    scripted::PrepareAsBooted(sys);
    hlvfs::NewFile(sys, kSource);
    source_id = hlvfs::FindEntry(sys, kSource, hlvfs::kFileKind);
  });
  const fuzz::PreparedFolder::Run run = folder.Fresh();
  core::System& sys = *run.sys;
  // A program waiting for keys gets none and ends the run soon.
  run.frontend->set_idle_poll_limit(200);
  ks5x::LoadCommandTable(sys.commands);

  // The source goes straight to the host file that holds its bytes, which
  // is what the compiler reads: putting it there through the store would
  // cost more than many compiles, and the store's writing is fuzzed
  // elsewhere.
  {
    services::HostFile content =
        sys.files().Open(hlvfs::ContentPathOf(source_id), services::OpenMode::kOutput);
    content.Write(source);
  }
  const std::int16_t result = compiler::CompileScript(sys, kSource, kProgram);
  if (result > compiler::kCompileOk || result < compiler::kSymbolTableFull) std::abort();
  if (result != compiler::kCompileOk) return 0;

  if (wrapper::StartXMemKit(sys) != 0) return 0;
  sys.state.PMode = 1;
  const std::int32_t id = hlvfs::FindEntry(sys, kProgram, hlvfs::kFileKind);
  // A program the compiler reports as made is there.
  if (id == 0) std::abort();
  execute::LoadProgram(sys, hlvfs::HexId(id));
  try {
    for (int steps = 0; sys.state.nThreads > 0 && steps < kStepCap; ++steps)
      execute::RunKSCMD(sys, 1);
  } catch (const scripted::ScriptExhausted&) {
    // The program waited for a key nobody types.
  }
  while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
  return 0;
}
