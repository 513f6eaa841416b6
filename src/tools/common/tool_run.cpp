/*
 * Drives the console side of a tool run, from banner to save results. StartRun calls OpenRun for
 * the options and input checks, then reads the input; SaveStep wraps later writes. OpenRun and
 * SaveStep leave a progress line open on the screen, so whoever does the work must complete it
 * with a done or error text.
 */
#include "tools/common/tool_run.h"

namespace tools {

void PrintLines(std::ostream& screen, std::span<const std::string_view> lines) {
  for (std::string_view text : lines) screen << text << '\n';
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

RunOpening OpenRun(std::string_view tail, const ToolProfile& profile, const ToolScreens& screens,
                   std::ostream& screen) {
  PrintLines(screen, screens.banner);
  const ParsedCommandLine parsed = ParseCommandLine(tail, profile);
  RunOpening opening{parsed.line, false, 0};
  if (parsed.help_requested) {
    PrintLines(screen, screens.help);
    return opening;
  }
  const CommandLine& line = opening.line;
  // Set ahead of the checks so that both early returns below carry failure; the help request above
  // has already left with status 0.
  opening.exit_status = kToolFailure;
  if (line.input_file.empty()) {
    screen << screens.input.missing << "\n\n";
    PrintLines(screen, screens.help);
    return opening;
  }
  if (!FileIsPresent(line.input_file)) {
    screen << screens.input.kind << ' ' << Quoted(line.input_file) << " not found.\n";
    return opening;
  }
  screen << screens.input.label << line.input_file << '\n'
         << "Output File: " << line.output_file << "\n\n"
         << screens.input.action << std::flush;
  opening.go_on = true;
  opening.exit_status = 0;
  return opening;
}

void ReportUnreadableInput(std::ostream& screen, const InputTexts& input, const std::string& file) {
  screen << "error!\n" << input.kind << ' ' << Quoted(file) << " cannot be read.\n";
}

RunStart StartRun(std::string_view tail, const ToolProfile& profile, const ToolScreens& screens,
                  std::ostream& screen) {
  const RunOpening opening = OpenRun(tail, profile, screens, screen);
  // The status is copied from the opening: 0 after help, kToolFailure after a failed check. A
  // caller must therefore look at input, since 0 without input means the run ended at the help
  // text.
  RunStart start{opening.line, std::nullopt, opening.exit_status};
  if (!opening.go_on) return start;
  start.input = ReadWholeFile(start.line.input_file);
  if (!start.input) {
    ReportUnreadableInput(screen, screens.input, start.line.input_file);
    start.exit_status = kToolFailure;
  }
  return start;
}

bool SaveStep(std::ostream& screen, std::string_view what, const std::string& file,
              const std::function<bool()>& save) {
  // Flushed because save() may take a while and the unfinished line should show meanwhile.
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
