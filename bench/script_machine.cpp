// The script machine against the interpreters people compare it with, in one
// run: a counting loop of three records (`&add 1, i`, `i<< i, N`, `jmp`) run
// through the prompt's run loop with the state trace on, and the same loop in
// tclsh8.6 (inside a proc), python3 and lua5.4, as iterations per second and
// ratios. Then passes per second of busy programs in extended memory, four
// side by side, and one whose blocks live in swap files (the kit off). A
// peer that is not installed is skipped. One run prints the best of several.
//
//   bench_script_machine [iterations [machine]]
//
// With "machine" only the machine's loop runs, once: a run to count the
// instructions of under callgrind.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// The loop of the comparison: three records a turn.
std::string CountingSource(int turns) {
  return "&set i, 0\r\n"
         "top:\r\n"
         "&add 1, i\r\n"
         "i<< i, " +
         std::to_string(turns) +
         "\r\n"
         "jmp top\r\n"
         "}\r\n"
         "end\r\n";
}

// A busier turn of four records: f++, %add, i<<, jmp, with a string beside.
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

Result RunOnce(const std::string& source, bool kit, int programs) {
  scripted::Session session;
  core::System sys(session.host);
  scripted::MakeWorkFolders(sys);
  hlvfs::MakeDir(sys, "Halvo");
  ks5x::LoadCommandTable(sys.commands);
  session.frontend.set_idle_poll_limit(0);  // the programs run without keys
  if (kit && wrapper::StartXMemKit(sys) == 0) sys.state.PMode = 1;

  hlvfs::NewFile(sys, "busy");
  const auto handle = hlvfs::OpenVFile(sys, "busy", hlvfs::kEmptyFirst);
  (void)hlvfs::AppendVFile(sys, source, hlvfs::kNoEndCharacter, handle);
  if (compiler::CompileScript(sys, "busy", "busy.ks5") != compiler::kCompileOk) {
    std::fprintf(stderr, "the bench program does not compile\n");
    std::exit(1);
  }
  const std::string id = hlvfs::HexId(hlvfs::FindEntry(sys, "busy.ks5", hlvfs::kFileKind));
  for (int p = 0; p < programs; ++p) execute::LoadProgram(sys, id);

  shell::RunState run;
  const auto start = std::chrono::steady_clock::now();
  shell::RunLoop(sys, run, &execute::RunStep);
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), run.cycles};
}

// The best passes per second of kRounds runs.
double BestPassRate(const std::string& source, bool kit, int programs, long long* passes) {
  double best = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Result result = RunOnce(source, kit, programs);
    best = std::max(best, static_cast<double>(result.passes) / result.seconds);
    *passes = result.passes;
  }
  return best;
}

// A peer interpreter runs the loop and prints the seconds the loop took,
// measured inside the script so that its start-up does not count.
struct Peer {
  const char* name;
  const char* command;  // printf pattern taking the iteration count
};

constexpr std::array<Peer, 3> kPeers = {{
    {"tclsh8.6 (proc)",
     "echo 'proc run {n} { set i 0; set t [clock microseconds]; "
     "while {$i < $n} { incr i }; puts [expr {([clock microseconds] - $t) / 1e6}] }; "
     "run %d' | tclsh8.6 2>/dev/null"},
    {"python3",
     "python3 -c 'import time\n"
     "def run(n):\n"
     " i = 0\n"
     " t = time.perf_counter()\n"
     " while i < n: i += 1\n"
     " print(time.perf_counter() - t)\n"
     "run(%d)' 2>/dev/null"},
    {"lua5.4",
     "lua5.4 -e 'local n = %d; local i = 0; local t = os.clock(); "
     "while i < n do i = i + 1 end; print(os.clock() - t)' 2>/dev/null"},
}};

std::optional<double> PeerSeconds(const Peer& peer, int iterations) {
  char command[1024];
  std::snprintf(command, sizeof command, peer.command, iterations);
  double best = 0;
  for (int round = 0; round < kRounds; ++round) {
    FILE* pipe = ::popen(command, "r");
    if (!pipe) return std::nullopt;
    double seconds = 0;
    const int read = std::fscanf(pipe, "%lf", &seconds);
    if (::pclose(pipe) != 0 || read != 1 || !(seconds > 0)) return std::nullopt;
    if (round == 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1'000'000;

  long long passes = 0;
  if (argc > 2 && std::string(argv[2]) == "machine") {
    const Result result = RunOnce(CountingSource(iterations), true, 1);
    std::printf("%lld passes in %.3f s\n", result.passes, result.seconds);
    return 0;
  }
  // Three passes a turn, and the two records before and after the loop.
  const double machine_rate = BestPassRate(CountingSource(iterations), true, 1, &passes) / 3;
  std::printf("counting loop of %d iterations (iterations/s; machine / peer)\n", iterations);
  std::printf("  %-22s %14.0f\n", "script machine", machine_rate);
  for (const Peer& peer : kPeers) {
    const auto seconds = PeerSeconds(peer, iterations);
    if (!seconds) {
      std::printf("  %-22s %14s\n", peer.name, "(not installed)");
      continue;
    }
    const double rate = iterations / *seconds;
    std::printf("  %-22s %14.0f   %8.4f\n", peer.name, rate, machine_rate / rate);
  }

  const int turns = std::max(1, iterations / 20);
  struct Busy {
    const char* what;
    bool kit;
    int programs;
    int turns;
  };
  const std::array<Busy, 3> busy = {{
      {"one program, extended memory", true, 1, turns},
      {"four programs, extended memory", true, 4, turns},
      {"one program, swap files", false, 1, std::max(1, turns / 10)},
  }};
  std::printf("busy programs (passes of the run loop)\n");
  for (const Busy& b : busy) {
    const double rate = BestPassRate(BusySource(b.turns), b.kit, b.programs, &passes);
    std::printf("  %-32s %9lld passes  %12.0f passes/s  %12.0f steps/s\n", b.what, passes, rate,
                rate * b.programs);
  }
  return 0;
}
