#include "tools/common/tool_run.h"

namespace tools {

void PrintLines(std::ostream& screen, std::span<const std::string_view> lines) {
  for (std::string_view text : lines) screen << text << '\n';
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

RunStart StartRun(std::string_view tail, const ToolProfile& profile, const ToolScreens& screens,
                  std::ostream& screen) {
  PrintLines(screen, screens.banner);
  const ParsedCommandLine parsed = ParseCommandLine(tail, profile);
  RunStart start{parsed.line, std::nullopt, 0};
  if (parsed.help_requested) {
    PrintLines(screen, screens.help);
    return start;
  }
  const CommandLine& line = start.line;
  start.exit_status = kToolFailure;
  if (line.input_file.empty()) {
    screen << screens.input.missing << "\n\n";
    PrintLines(screen, screens.help);
    return start;
  }
  if (!FileIsPresent(line.input_file)) {
    screen << screens.input.kind << ' ' << Quoted(line.input_file) << " not found.\n";
    return start;
  }
  screen << screens.input.label << line.input_file << '\n'
         << "Output File: " << line.output_file << "\n\n"
         << screens.input.action << std::flush;
  start.input = ReadWholeFile(line.input_file);
  if (!start.input) {
    screen << "error!\n"
           << screens.input.kind << ' ' << Quoted(line.input_file) << " cannot be read.\n";
    return start;
  }
  start.exit_status = 0;
  return start;
}

bool SaveStep(std::ostream& screen, std::string_view what, const std::string& file,
              const std::function<bool()>& save) {
  screen << what << std::flush;
  if (!save()) {
    screen << "error!\n"
           << "Cannot write " << Quoted(file) << ".\n";
    return false;
  }
  screen << "done!\n";
  return true;
}

}  // namespace tools
