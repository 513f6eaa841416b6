// The fuzz targets compile and load on host files kept in memory. That is
// worth only as much as the memory tree is the disk to the code above it:
// each of the fuzz seeds compiled, loaded and run on both leaves the same
// answer, the same screen and the same files, byte for byte (the program,
// its listing, the report, the work files, the store).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "core/system.h"
#include "execute/loader.h"
#include "execute/runner.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/host_files_memory.h"
#include "support/disk_contents.h"
#include "support/virtual_files.h"
#include "wrapper/xmem.h"

namespace {

namespace fs = std::filesystem;
using Contents = test_support::FolderContents;

constexpr int kStepCap = 2000;

struct Outcome {
  std::int16_t result = 0;
  std::vector<std::string> screen;
};

using test_support::DiskContents;

// Compiles the source as a user's program, then loads and runs what it
// made for a bounded number of steps, as the compiler's fuzz target does.
Outcome CompileAndRun(services::HostFiles files, std::string_view source) {
  Outcome outcome;
  scripted::ScriptedFrontend frontend;
  services::Host host(frontend, std::move(files), services::Machine{640, 256});
  frontend.Attach(host.screen);
  frontend.set_idle_poll_limit(200);
  {
    core::System sys(host);
    scripted::PrepareAsBooted(sys);
    test_support::WriteVFile(sys, "prog", source);
    outcome.result = compiler::CompileScript(sys, "prog", "prog.ks5");
    const std::int32_t id = test_support::EntryAt(sys, "prog.ks5", hlvfs::kFileKind);
    if (id != 0 && wrapper::StartXMemKit(sys) == 0) {
      sys.state.PMode = 1;
      execute::LoadProgram(sys, hlvfs::HexId(id));
      try {
        for (int steps = 0; sys.state.nThreads > 0 && steps < kStepCap; ++steps) {
          execute::RunKSCMD(sys, 1);
        }
      } catch (const scripted::ScriptExhausted&) {
        // The program waited for a key nobody types.
      }
      while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
    }
  }
  for (int row = 1; row <= host.screen.rows(); ++row)
    outcome.screen.push_back(host.screen.RowText(row));
  return outcome;
}

TEST(MemoryStore, ACompileAndARunLeaveWhatTheDiskHolds) {
  const fs::path seeds = fs::path(HALVO_SOURCE_DIR) / "fuzz" / "corpus" / "compiler";
  int compiled = 0;
  for (const auto& entry : fs::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    const std::string what = entry.path().filename().string();

    const scripted::TempFolder folder("halvo-memory-store");
    const Outcome disk = CompileAndRun(services::HostFiles(folder.path()), source);
    const Contents on_disk = DiskContents(folder.path());

    auto tree = std::make_shared<services::MemoryTree>();
    const Outcome memory = CompileAndRun(services::HostFiles(tree), source);

    EXPECT_EQ(memory.result, disk.result) << what;
    EXPECT_EQ(memory.screen, disk.screen) << what;
    EXPECT_EQ(tree->Contents(), on_disk) << what;
    if (disk.result == compiler::kCompileOk) ++compiled;
  }
  // The seeds hold programs that compile: the comparison covers a load and
  // a run, not only refusals.
  EXPECT_GT(compiled, 0);
}

}  // namespace
