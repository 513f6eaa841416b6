#include "tools/codepick/codepick.h"

#include <array>
#include <string>

#include "tools/codepick/listing.h"
#include "tools/common/code_output.h"
#include "tools/common/tool_run.h"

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

constexpr tools::ToolScreens kScreens{kBanner, kHelp,
                                      {"You must specify a list file!", "List file",
                                       "  List File: ", "Converting list file to raw opcodes..."}};

}  // namespace

int RunCodepick(std::string_view tail, std::ostream& screen) {
  const tools::RunStart start = tools::StartRun(tail, kProfile, kScreens, screen);
  if (!start.input) return start.exit_status;
  const tools::CommandLine& line = start.line;
  const tools::Bytes code = ConvertListing(std::string(start.input->begin(), start.input->end()));
  screen << "done! (" << code.size() << " bytes)\n";

  const bool written =
      line.binary_output
          ? tools::SaveStep(screen, "Saving opcodes in binary format...", line.output_file,
                            [&] { return tools::WriteRawFile(line.output_file, code); })
          : tools::SaveStep(screen, "Saving opcodes in string format...", line.output_file, [&] {
              return tools::WriteTextLines(
                  line.output_file,
                  tools::BuildSourceLines(code, line.variable_name, line.line_width));
            });
  return written ? 0 : tools::kToolFailure;
}

}  // namespace codepick
