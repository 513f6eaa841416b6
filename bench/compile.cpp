// The time CompileScript takes for a generated source of 10,000 lines with
// 200 variables and 300 constants, and for one twice as long (with the same
// symbols) to show how it grows: the best of several compiles in this
// process. Then whole processes side by side: a fresh process that compiles
// the source in an installation folder, alternating with `luac5.4 -p` on a
// Lua file of the same shape (Debian package lua5.4), at the given size and
// ten times it.
//
//   bench_compile [lines]
//   bench_compile --prepare ROOT LINES   (an installation folder with "big",
//                                         and big.lua beside it)
//   bench_compile --compile ROOT         (one compile of "big" in ROOT; the
//                                         child, and what callgrind counts)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "ks5x/command_list.h"

namespace {

extern "C" char** environ;

constexpr int kRounds = 5;
constexpr int kProcessRounds = 11;
constexpr int kVariables = 200;
constexpr int kConstants = 300;
// The symbol tables hold 8193 labels; past this many the generator writes a
// noop where a label would stand.
constexpr int kMostLabels = 2000;

// One source line of each kind, in KS5x and in Lua.
enum class Language { kKs5x, kLua };

// Assignments, arithmetic, output, blocks, labels with jumps back to them and
// procedure calls, over a fixed set of variables and constants.
std::string MakeSource(int lines, Language language = Language::kKs5x) {
  const bool lua = language == Language::kLua;
  std::mt19937 random(5);
  const auto variable = [&] { return "v" + std::to_string(random() % kVariables); };
  int next_constant = 0;
  // Every constant appears once in order first, then at random.
  const auto constant = [&] {
    const int c =
        next_constant < kConstants ? next_constant++ : static_cast<int>(random() % kConstants);
    return c % 2 == 0 ? std::to_string(c * 7) : "\"text " + std::to_string(c) + "\"";
  };
  std::string source = lua ? "-- generated\nxRes = 320\n" : "// generated\r\nxRes 320\r\n";
  const char* eol = lua ? "\n" : "\r\n";
  int written = 2;
  int labels = 0;
  for (int v = 0; v < kVariables && written < lines; ++v, ++written) {
    source += (lua ? "v" + std::to_string(v) + " = " : "%set v" + std::to_string(v) + ", ") +
              constant() + eol;
  }
  while (written < lines) {
    // The KS5x lines are built as they always were, so that the source, and
    // with it the figures, stay comparable from one version to the next.
    switch (random() % 8) {
      case 0:
        if (lua) {
          const std::string a = variable(), b = variable();
          source += a + " = " + a + " + " + b;
        } else {
          source += "%add " + variable() + ", " + variable();
        }
        break;
      case 1:
        source += lua ? variable() + " = " + constant() : "$set " + variable() + ", " + constant();
        break;
      case 2:
        if (lua) {
          const std::string a = variable(), c = constant(), b = variable();
          source += "if " + a + " < " + c + " then\n  print(" + b + ")\nend";
        } else {
          source += "i<< " + variable() + ", " + constant() + "\r\n  dsp " + variable() + "\r\n}";
        }
        written += 2;
        break;
      case 3:
        if (labels < kMostLabels) {
          const std::string name = "L" + std::to_string(labels++);
          source += lua ? "::" + name + "::" : name + ":";
        } else {
          source += lua ? ";" : "noop";
        }
        break;
      case 4:
        if (labels > 0) {
          source += (lua ? "goto L" : "jmp L") + std::to_string(random() % labels);
        } else {
          source += lua ? ";" : "noop";
        }
        break;
      case 5:
        source += lua ? "show()" : "call show";
        break;
      case 6:
        if (lua) {
          const std::string a = variable();
          source += a + " = " + a + " + 1 -- count";
        } else {
          source += variable() + "++ // count";
        }
        break;
      default:
        if (lua) {
          const std::string a = variable();
          source += a + " = " + a + " * " + constant();
        } else {
          source += "%mul " + variable() + ", " + constant();
        }
        break;
    }
    source += eol;
    ++written;
  }
  source +=
      lua ? "function show()\n  print(v0)\nend\n" : "end\r\nproc show\r\nshw v0\r\nend proc\r\n";
  return source;
}

struct Timing {
  double seconds;
  std::int16_t result;
  std::size_t bytes;
};

// An installation folder with the source as the virtual file "big".
void PrepareRoot(core::System& sys, const std::string& source) {
  scripted::MakeWorkFolders(sys);
  hlvfs::MakeDir(sys, "Halvo");
  hlvfs::NewFile(sys, "big");
  (void)hlvfs::AppendVFile(sys, source, hlvfs::kNoEndCharacter,
                           hlvfs::OpenVFile(sys, "big", hlvfs::kEmptyFirst));
}

Timing TimeCompile(int lines) {
  scripted::Session session;
  core::System sys(session.host);
  const std::string source = MakeSource(lines);
  PrepareRoot(sys, source);
  ks5x::LoadCommandTable(sys.commands);
  Timing timing{1e30, 0, source.size()};
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    timing.result = compiler::CompileScript(sys, "big", "big.ks5");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    timing.seconds = std::min(timing.seconds, took.count());
  }
  return timing;
}

// The child: what a user's `compile big big.ks5` costs from a cold start of
// the process, the command table loaded as the boot loads it.
int CompileInRoot(const char* root) {
  scripted::ScriptedFrontend frontend;
  services::Host host(frontend, root);
  core::System sys(host);
  ks5x::LoadCommandTable(sys.commands);
  return compiler::CompileScript(sys, "big", "big.ks5") == compiler::kCompileOk ? 0 : 1;
}

// Seconds a whole process takes, or a negative value when it fails.
double TimeProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One row of the side-by-side table; false when a process failed.
bool CompareWithLuac(const std::string& self, int lines) {
  scripted::Session session;
  {
    core::System sys(session.host);
    PrepareRoot(sys, MakeSource(lines));
  }
  const std::filesystem::path lua = session.root / "big.lua";
  const std::string lua_source = MakeSource(lines, Language::kLua);
  std::ofstream(lua, std::ios::binary)
      .write(lua_source.data(), static_cast<std::streamsize>(lua_source.size()));
  std::vector<double> ours, theirs;
  for (int round = 0; round < kProcessRounds; ++round) {
    const double a = TimeProcess({self, "--compile", session.root.string()});
    const double b = TimeProcess({"luac5.4", "-p", lua.string()});
    if (a < 0) {
      std::printf("%7d lines: the compile failed\n", lines);
      return false;
    }
    if (b < 0) {
      std::printf("%7d lines: luac5.4 could not be run (Debian package lua5.4)\n", lines);
      return true;
    }
    ours.push_back(a);
    theirs.push_back(b);
  }
  const double ours_median = Median(ours), theirs_median = Median(theirs);
  std::printf("%7d lines  %8.1f ms  %8.1f ms  %6.2f  (best %.1f / %.1f ms)\n", lines,
              ours_median * 1e3, theirs_median * 1e3, ours_median / theirs_median,
              *std::min_element(ours.begin(), ours.end()) * 1e3,
              *std::min_element(theirs.begin(), theirs.end()) * 1e3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--compile") == 0) return CompileInRoot(argv[2]);
  if (argc > 3 && std::strcmp(argv[1], "--prepare") == 0) {
    scripted::ScriptedFrontend frontend;
    std::filesystem::create_directories(argv[2]);
    services::Host host(frontend, argv[2]);
    core::System sys(host);
    PrepareRoot(sys, MakeSource(std::atoi(argv[3])));
    // The Lua file of the same shape beside it, for timing luac5.4 -p by hand.
    const std::string lua_source = MakeSource(std::atoi(argv[3]), Language::kLua);
    std::ofstream(std::filesystem::path(argv[2]) / "big.lua", std::ios::binary)
        .write(lua_source.data(), static_cast<std::streamsize>(lua_source.size()));
    return 0;
  }
  const int lines = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
  const Timing one = TimeCompile(lines);
  const Timing two = TimeCompile(2 * lines);
  if (one.result != compiler::kCompileOk || two.result != compiler::kCompileOk) {
    std::printf("compile failed: %d / %d\n", one.result, two.result);
    return 1;
  }
  std::printf("CompileScript, %d lines (%zu bytes), %d variables, %d constants: %.1f ms\n", lines,
              one.bytes, kVariables, kConstants, one.seconds * 1000);
  std::printf("CompileScript, %d lines (%zu bytes): %.1f ms (x%.2f for twice the lines)\n",
              2 * lines, two.bytes, two.seconds * 1000, two.seconds / one.seconds);
  std::printf("\nWhole processes, alternating, median of %d (ratio = ours / luac5.4 -p):\n",
              kProcessRounds);
  std::printf("  source      compile   luac5.4 -p   ratio\n");
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  for (const int size : {lines, 10 * lines}) {
    if (!CompareWithLuac(self, size)) return 1;
  }
  return 0;
}
