// Whole compiles of a long program with every kind of line, and of sources
// that end in each error, one after the other in one installation folder: the
// size and digest of everything they leave (the program, the debug listing,
// the report without its clock readings, every work file in TEMP and the
// array files) against data/compile_outputs.txt. That file was made by the
// compiler as it was before its passes worked on views of shared buffers and
// rewrote the pass files in place, so a change to how it reaches its lines
// or files that changes one byte of what it leaves fails here.
//
// HALVO_COMPILE_OUTPUTS=path writes what this run saw to path (to make the
// file anew after a change meant to alter the outputs).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "compiler_test_support.h"

namespace {

using compiler_test::CompilerFixture;

std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string DigestLine(std::string_view role, const std::optional<std::string>& bytes) {
  if (!bytes) return std::string(role) + " missing\n";
  char line[160];
  std::snprintf(line, sizeof line, "%.*s %zu %016llx\n", static_cast<int>(role.size()), role.data(),
                bytes->size(), static_cast<unsigned long long>(Digest(*bytes)));
  return line;
}

// The report without what the clock gave: the time and date of its first
// line and the milliseconds of a success.
std::string WithoutClock(std::string report) {
  const std::size_t first_end = report.find("\r\n");
  const std::size_t stamp = report.rfind(" (", first_end);
  if (stamp != std::string::npos) report.erase(stamp, first_end - stamp);
  constexpr std::string_view kTimeLine = "Compile time     :";
  if (const std::size_t at = report.find(kTimeLine); at != std::string::npos) {
    const std::size_t end = report.find(" milliseconds.", at);
    report.erase(at + kTimeLine.size(), end - at - kTimeLine.size());
  }
  return report;
}

// A long program of every kind of line the compiler reads: comments (with
// quotes and lone slashes), TABs and blanks around lines and between words,
// requirements, every operand kind, nested blocks, labels right after a
// block's end, increments, jumps and procedures.
// Each line draws its random parts one statement at a time, right to left:
// the order a compiler evaluates the operands of + in is its own choice, and
// the recorded digests were made from the order GCC chose.
std::string LongProgram(int lines) {
  std::mt19937 random(19);
  const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  const auto variable = [&] { return "v" + std::to_string(pick(150)); };
  const auto constant = [&] {
    switch (pick(4)) {
      case 0:
        return std::to_string(pick(400) * 3);
      case 1:
        return "." + std::to_string(pick(90));
      case 2:
        return "\"text, " + std::to_string(pick(200)) + "\"";
      default:
        return "\"a // b " + std::to_string(pick(50)) + "\"";
    }
  };
  const auto operand = [&] {
    switch (pick(6)) {
      case 0:
        return constant();
      case 1:
        return std::string(pick(2) ? "sys.xRes" : "sys.PMode");
      default:
        return variable();
    }
  };
  std::string source = "// made for the outputs test\r\nxRes 640\r\nyRes 480.5\r\nxMem 1048576\r\n";
  int labels = 0;
  int depth = 0;
  for (int n = 0; n < lines; ++n) {
    switch (pick(16)) {
      case 0:
      {
        const std::string value = operand();
        source += "%set " + variable() + ", " + value;
      }
        break;
      case 1:
      {
        const std::string value = constant();
        source += "  \t$set " + variable() + " ," + value + "\t  ";
      }
        break;
      case 2:
      {
        const std::string value = operand();
        source += "%add " + variable() + "," + value + " // sum";
      }
        break;
      case 3:
      {
        const std::string value = operand();
        const std::string name = variable();
        source += std::string(pick(2) ? "i<< " : "i== ") + name + ", " + value;
      }
        ++depth;
        break;
      case 4:
        if (depth > 0) {
          source += "}";
          --depth;
        } else {
          source += "noop";
        }
        break;
      case 5:
        source += "L" + std::to_string(labels++) + ":";
        break;
      case 6:
        source += labels > 0 ? "jmp L" + std::to_string(pick(labels)) : "noop";
        break;
      case 7:
      {
        const char* step = pick(2) ? "++" : "-- // down";
        source += variable() + step;
      }
        break;
      case 8:
        source += "dsp " + operand() + " / x // lone slash";
        break;
      case 9:
        source += "call p" + std::to_string(pick(3));
        break;
      case 10:
      {
        const std::string to = variable();
        const std::string value = constant();
        source += "$mid " + variable() + ", " + value + ", " + to;
      }
        break;
      case 11:
        source += "shw  " + variable();
        break;
      case 12:
        source += "line 1, 2, 3, 4, " + variable() + ", 6";
        break;
      case 13:
        source += "   // only a comment";
        break;
      case 14:
        source += "";
        break;
      default:
      {
        const std::string value = constant();
        source += "%mul " + variable() + ", " + value;
      }
        break;
    }
    source += pick(10) == 0 ? "\r" : "\r\n";
  }
  while (depth-- > 0) source += "}\r\n";
  source += "}\r\nL" + std::to_string(labels) + ":\r\nend\r\n";
  for (int p = 0; p < 3; ++p) {
    source += "proc p" + std::to_string(p) + "\r\n  shw v" + std::to_string(p) +
              "\r\n  i!= v1, 2\r\n  dsp \"in p\"\r\n  }\r\nend proc\r\n";
  }
  source += "dsp " + std::string(123, 'w') + "\r\n";  // 128 characters
  return source;
}

class CompilerOutputs : public CompilerFixture {
 protected:
  // What one compile leaves, as lines of the digest.
  std::string Leaves(std::string_view what, std::int16_t result) {
    std::string out = "== " + std::string(what) + ": " + std::to_string(result) + "\n";
    out += DigestLine("program", ReadVFile("prog.ks5"));
    out += DigestLine("listing", ReadVFile("prog.debug"));
    const auto report = ReadVFile(compiler::kReportPath);
    out += DigestLine("report", report ? std::optional(WithoutClock(*report)) : std::nullopt);
    for (const std::string_view file :
         {compiler::kProcDivFile, compiler::kMainDivFile, compiler::kProcAllFile,
          compiler::kProcFixFile, compiler::kCProgFile, compiler::kIntermediateFile,
          compiler::kConstantsFile, compiler::kBodyFile, compiler::kListingFile,
          compiler::kPackedFile, compiler::kCompiledFile, compiler::kReportFile}) {
      out += DigestLine(file, HostBytes(file));
    }
    out += "array files " + std::to_string(ArrayFileCount()) + "\n";
    return out;
  }
};

TEST_F(CompilerOutputs, EveryByteACompileLeavesIsAsItWas) {
  const std::string program = LongProgram(3000);
  struct Step {
    const char* what;
    std::string source;
  };
  const Step steps[] = {
      {"the long program", program},
      {"a short one after it", "%set a, 1\r\ndsp a\r\n"},
      {"the long program again", program},
      {"an unknown command late", program.substr(0, 20000) + "\r\nnosuch a, b\r\n"},
      {"a label twice", "top:\r\ndsp a\r\ntop:\r\n"},
      {"too many operands", "dsp \"x\"\r\n%set a, b, c\r\n"},
      {"too few operands", "%set a\r\n"},
      {"a line too long", "dsp a\r\nproc q\r\n" + std::string(129, 'x') + "\r\n"},
      {"only comments", "// nothing\r\n\t\r\n   \r\n"},
      {"the long program a third time", program},
  };
  std::string seen;
  for (const Step& step : steps) seen += Leaves(step.what, Compile(step.source));
  WriteVFile("empty", "");
  seen += Leaves("an empty source", compiler::CompileScript(sys, "empty", "prog.ks5"));
  seen += Leaves("a missing source", compiler::CompileScript(sys, "nothing", "prog.ks5"));
  seen += Leaves("no directory for the program",
                 compiler::CompileScript(sys, "prog", "nodir/prog.ks5"));

  if (const char* out = std::getenv("HALVO_COMPILE_OUTPUTS")) std::ofstream(out) << seen;
  std::ifstream fixture(std::string(HALVO_SOURCE_DIR) + "/tests/compiler/data/compile_outputs.txt",
                        std::ios::binary);
  ASSERT_TRUE(fixture.good());
  const std::string expected{std::istreambuf_iterator<char>(fixture), {}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
