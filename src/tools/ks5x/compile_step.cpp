/*
 * Brings host files into a workspace and gets a loadable program out of them. CompileSource stores
 * the text, runs the compiler and collects what it left in the workspace. BringProgram builds on
 * it: a host file that is already a program passes through unchanged, another one is compiled
 * first, and FailureLine shrinks the report to one line for the error text.
 */
#include "tools/ks5x/compile_step.h"

#include <filesystem>

#include "compiler/compiler.h"
#include "ks5x/program_format.h"
#include "tools/ks5x/listing.h"

namespace ks5x_tool {

namespace {

constexpr std::string_view kErrorStart = "COMPILER ERROR: ";
constexpr std::string_view kStampStart = " (";
constexpr std::string_view kRowStart = "Row:";
constexpr std::string_view kExecutableSuffix = ".ks5";

// A host source written on Linux ends its lines with LF alone, which the
// compiler reads as one long line. Each such LF becomes the CR the editor
// ends lines with: the size stays, and CR LF ends are kept as they are.
std::string WithEditorLineEnds(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) text[i] = '\r';
  }
  return text;
}

}  // namespace

std::string BaseName(const std::string& host_path) {
  return std::filesystem::path(host_path).filename().string();
}

CompileOutcome CompileSource(Workspace& workspace, std::string_view source_name,
                             const std::optional<std::string>& source,
                             std::string_view executable_name) {
  CompileOutcome outcome;
  // A name the store refuses leaves no source, which the compiler reports.
  if (source) (void)workspace.PutFile(source_name, WithEditorLineEnds(*source));
  outcome.result = compiler::CompileScript(workspace.sys(), source_name, executable_name);
  // The report is read whatever the result, because a failed compile is explained from it. Program
  // and listing are fetched on success only and otherwise stay empty.
  outcome.report = LinesOf(workspace.GetFile(compiler::kReportPath).value_or(""));
  if (outcome.result == compiler::kCompileOk) {
    outcome.program = workspace.GetFile(executable_name);
    outcome.listing =
        workspace.GetFile(std::string(source_name) + std::string(compiler::kListingSuffix));
  }
  return outcome;
}

std::string FailureLine(const CompileOutcome& outcome) {
  if (outcome.report.empty()) return "the compiler failed (" + std::to_string(outcome.result) + ")";
  std::string line = outcome.report.front();
  if (line.starts_with(kErrorStart)) line.erase(0, kErrorStart.size());
  // Cuts at the last " (", so an earlier parenthesis in the message survives. With a row line,
  // "COMPILER ERROR: Syntax not found. (...)" ends up as "Syntax not found. (Row: 3)".
  const std::size_t stamp = line.rfind(kStampStart);
  if (stamp != std::string::npos) line.erase(stamp);
  for (const std::string& more : outcome.report) {
    if (more.starts_with(kRowStart)) {
      std::string row = more;
      while (!row.empty() && row.back() == ' ') row.pop_back();
      line += " (" + row + ")";
      break;
    }
  }
  return line;
}

ProgramBytes BringProgram(Workspace& workspace, const std::string& host_path) {
  ProgramBytes bytes;
  const auto file = ReadHostFile(host_path);
  if (!file) {
    bytes.error = std::filesystem::exists(host_path) ? "cannot be read" : "not found";
    return bytes;
  }
  const std::string name = BaseName(host_path);
  // The first bytes decide, not the file's suffix.
  if (file->starts_with(std::string_view(ks5x::kProgramMagic.data(), ks5x::kProgramMagic.size()))) {
    bytes.program = *file;
    bytes.name = name;
    return bytes;
  }
  // The suffix is added to the full name, so "a.txt" compiles to "a.txt.ks5" and does not
  // overwrite the stored source.
  const std::string executable = name + std::string(kExecutableSuffix);
  const CompileOutcome outcome = CompileSource(workspace, name, file, executable);
  if (outcome.result == compiler::kSourceBinary) {
    bytes.error = "not a KS5x program (nor a source: " + FailureLine(outcome) + ")";
    return bytes;
  }
  // The program is tested as well as the result, since fetching it from the workspace can come
  // back empty even after a successful compile.
  if (outcome.result != compiler::kCompileOk || !outcome.program) {
    bytes.error = "does not compile: " + FailureLine(outcome);
    return bytes;
  }
  bytes.program = *outcome.program;
  bytes.name = executable;
  bytes.compiled_here = true;
  bytes.listing = outcome.listing;
  return bytes;
}

}  // namespace ks5x_tool
