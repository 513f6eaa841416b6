// Fuzz target for the program loader and the runner: a compiled-program file
// a user brings is loaded and every loaded program is stepped until none is
// left (or a step cap is reached). The loader and every command must stay in
// bounds on any file.
//
// The first input byte picks the form: odd, the rest is the whole file as it
// lies in the store (the header checks, the packed stream); even, the rest
// is a body (code section and constant pool) behind a header that passes the
// checks, packed as the compiler packs it, so that the runner sees commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "wrapper/xmem.h"

namespace {

constexpr int kStepCap = 2000;
// A header, then the body: the form byte, var_count, location_count and two
// bytes of code length.
constexpr std::size_t kBodyPrefix = 5;

std::string ProgramFile(std::string_view input) {
  if (input.empty()) return {};
  if ((static_cast<std::uint8_t>(input[0]) & 1) != 0) return std::string(input.substr(1));
  if (input.size() < kBodyPrefix) return {};
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(input[at]); };
  const std::string_view body = input.substr(kBodyPrefix);
  ks5x::ProgramHeader header;
  header.version = {ks5x::kTableVersion[0], ks5x::kTableVersion[1]};
  header.var_count = static_cast<std::int16_t>(byte(1) % 64 + 1);
  header.location_count = static_cast<std::int16_t>(byte(2) % 16 + 1);
  const std::size_t code = (byte(3) | std::size_t{byte(4)} << 8) % (body.size() + 1);
  header.code_length = static_cast<std::int32_t>(code);
  header.body_length = static_cast<std::int32_t>(body.size());
  header.constant_count = 1;
  return ks5x::EncodeProgramHeader(header) + ks5x::LzwPack(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = ProgramFile(std::string_view(reinterpret_cast<const char*>(data), size));
  static std::int32_t id = 0;
  static fuzz::PreparedFolder folder(services::Machine{640, 256}, [](core::System& sys) {
    scripted::PrepareAsBooted(sys);
    hlvfs::NewFile(sys, "prog.ks5");
    id = hlvfs::FindEntry(sys, "prog.ks5", hlvfs::kFileKind);
  });
  const fuzz::PreparedFolder::Run run = folder.Fresh();
  core::System& sys = *run.sys;
  // A program waiting for keys gets none and ends the run soon.
  run.frontend->set_idle_poll_limit(200);
  ks5x::LoadCommandTable(sys.commands);
  if (wrapper::StartXMemKit(sys) != 0) return 0;
  sys.state.PMode = 1;

  // The file goes straight to the host file that holds prog.ks5's bytes,
  // which is all the loader reads: putting it there through the store would
  // cost more than most loads, and the store's writing is fuzzed elsewhere.
  {
    services::HostFile content =
        sys.files().Open(hlvfs::ContentPathOf(id), services::OpenMode::kOutput);
    content.Write(file);
  }
  execute::LoadProgram(sys, hlvfs::HexId(id));

  try {
    // Passes as the run loop makes them: every loaded program one step.
    for (int steps = 0; sys.state.nThreads > 0 && steps < kStepCap;) {
      const int passes = sys.state.nThreads;
      for (int process = 1; process <= passes && steps < kStepCap; ++process, ++steps)
        execute::RunKSCMD(sys, process);
    }
  } catch (const scripted::ScriptExhausted&) {
    // The program waited for a key nobody types.
  }
  while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
  return 0;
}
