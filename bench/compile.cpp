// The time CompileScript takes for a generated source of 10,000 lines with
// 200 variables and 300 constants, and for one twice as long (with the same
// symbols) to show how it grows. One run prints the best of several compiles.
//
//   bench_compile [lines]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "compiler/compiler.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "ks5x/command_list.h"

namespace {

constexpr int kRounds = 5;
constexpr int kVariables = 200;
constexpr int kConstants = 300;

// Assignments, arithmetic, output, blocks, labels with jumps back to them and
// procedure calls, over a fixed set of variables and constants.
std::string MakeSource(int lines) {
  std::mt19937 random(5);
  const auto variable = [&] { return "v" + std::to_string(random() % kVariables); };
  int next_constant = 0;
  // Every constant appears once in order first, then at random.
  const auto constant = [&] {
    const int c =
        next_constant < kConstants ? next_constant++ : static_cast<int>(random() % kConstants);
    return c % 2 == 0 ? std::to_string(c * 7) : "\"text " + std::to_string(c) + "\"";
  };
  std::string source = "// generated\r\nxRes 320\r\n";
  int written = 2;
  int labels = 0;
  for (int v = 0; v < kVariables && written < lines; ++v, ++written) {
    source += "%set v" + std::to_string(v) + ", " + constant() + "\r\n";
  }
  while (written < lines) {
    switch (random() % 8) {
      case 0:
        source += "%add " + variable() + ", " + variable() + "\r\n";
        break;
      case 1:
        source += "$set " + variable() + ", " + constant() + "\r\n";
        break;
      case 2:
        source += "i<< " + variable() + ", " + constant() + "\r\n  dsp " + variable() + "\r\n}\r\n";
        written += 2;
        break;
      case 3:
        source += "L" + std::to_string(labels++) + ":\r\n";
        break;
      case 4:
        if (labels > 0) {
          source += "jmp L" + std::to_string(random() % labels) + "\r\n";
        } else {
          source += "noop\r\n";
        }
        break;
      case 5:
        source += "call show\r\n";
        break;
      case 6:
        source += variable() + "++ // count\r\n";
        break;
      default:
        source += "%mul " + variable() + ", " + constant() + "\r\n";
        break;
    }
    ++written;
  }
  source += "end\r\nproc show\r\nshw v0\r\nend proc\r\n";
  return source;
}

struct Timing {
  double seconds;
  std::int16_t result;
  std::size_t bytes;
};

Timing TimeCompile(int lines) {
  scripted::Session session;
  core::System sys(session.host);
  scripted::MakeWorkFolders(sys);
  hlvfs::MakeDir(sys, "Halvo");
  ks5x::LoadCommandTable(sys.commands);
  const std::string source = MakeSource(lines);
  hlvfs::NewFile(sys, "big");
  (void)hlvfs::AppendVFile(sys, source, hlvfs::kNoEndCharacter,
                           hlvfs::OpenVFile(sys, "big", hlvfs::kEmptyFirst));
  Timing timing{1e30, 0, source.size()};
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    timing.result = compiler::CompileScript(sys, "big", "big.ks5");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    timing.seconds = std::min(timing.seconds, took.count());
  }
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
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
  return 0;
}
