#include "tools/codepick/codepick.h"

#include <array>
#include <string>

#include "tools/codepick/listing.h"
#include "tools/common/code_output.h"

namespace codepick {

namespace {

// The tool's own screen texts.
constexpr std::array<std::string_view, 3> kBanner{
    "CodePick - Converts TASM list files to raw opcodes",
    "Version 2.0 by Zethran (04-01-2004)",
    "",
};
constexpr std::array<std::string_view, 7> kHelp{
    "Syntax: CODEPICK [/bin] [/var:varname$] [/width:nn] listfile [,outputfile]",
    "",
    "/bin        Binary output (will assume string output if not given)",
    "/var        Variable name (string output only, default is Opcode$)",
    "/width      Maximum line width (string output only, default is 70)",
    "listfile    TASM list file (.LST default)",
    "outputfile  Binary or string output file (.BIN or .BAS default)",
};

constexpr int kFailure = 1;

template <std::size_t N>
void PrintLines(std::ostream& screen, const std::array<std::string_view, N>& lines) {
  for (std::string_view text : lines) screen << text << '\n';
}

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

}  // namespace

int RunCodepick(std::string_view tail, std::ostream& screen) {
  PrintLines(screen, kBanner);
  const tools::ParsedCommandLine parsed = tools::ParseCommandLine(tail, kProfile);
  if (parsed.help_requested) {
    PrintLines(screen, kHelp);
    return 0;
  }
  const tools::CommandLine& line = parsed.line;
  if (line.input_file.empty()) {
    screen << "You must specify a list file!\n\n";
    PrintLines(screen, kHelp);
    return kFailure;
  }
  if (!tools::FileIsPresent(line.input_file)) {
    screen << "List file " << Quoted(line.input_file) << " not found.\n";
    return kFailure;
  }
  screen << "  List File: " << line.input_file << '\n'
         << "Output File: " << line.output_file << "\n\n"
         << "Converting list file to raw opcodes..." << std::flush;
  const std::optional<std::string> listing = tools::ReadWholeText(line.input_file);
  if (!listing) {
    screen << "error!\n"
           << "List file " << Quoted(line.input_file) << " cannot be read.\n";
    return kFailure;
  }
  const tools::Bytes code = ConvertListing(*listing);
  screen << "done! (" << code.size() << " bytes)\n";

  bool written = false;
  if (line.binary_output) {
    screen << "Saving opcodes in binary format..." << std::flush;
    written = tools::WriteRawFile(line.output_file, code);
  } else {
    screen << "Saving opcodes in string format..." << std::flush;
    written = tools::WriteTextLines(
        line.output_file, tools::BuildSourceLines(code, line.variable_name, line.line_width));
  }
  if (!written) {
    screen << "error!\n"
           << "Cannot write " << Quoted(line.output_file) << ".\n";
    return kFailure;
  }
  screen << "done!\n";
  return 0;
}

}  // namespace codepick
