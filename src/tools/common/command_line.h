#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tools {

// How a tool reads the names after its options.
enum class NameScan {
  kThreeNames,  // input, output, symbol file; commas counted (SEGPEEL)
  kTwoNames,    // input, then the rest of the line as the output (CODEPICK)
};

// What differs between the tools that share this command line.
struct ToolProfile {
  std::string_view default_variable;   // "op$", "Opcode$"
  std::string_view default_extension;  // ".OBJ", ".LST"
  NameScan scan = NameScan::kThreeNames;
  bool extend_output = true;  // a given output name without extension gets one
};

inline constexpr int kDefaultLineWidth = 70;

struct CommandLine {
  bool binary_output = false;
  std::string variable_name;
  int line_width = kDefaultLineWidth;
  std::string input_file;
  std::string output_file;
  std::string symbol_file;  // three-name tools only
  std::string base_name;    // input name without its extension, folders kept
};

struct ParsedCommandLine {
  bool help_requested = false;  // "/?", "-?", "/H" or "-H" met among the options
  CommandLine line;
};

// The command tail as DOS passed it: the arguments joined by single blanks,
// letter case kept, outer blanks trimmed.
[[nodiscard]] std::string ReadCommandTail(std::span<const char* const> arguments);

// Options, names and default names. The defaults are filled in only when an
// input name was given; an empty input name means "none".
[[nodiscard]] ParsedCommandLine ParseCommandLine(std::string_view tail, const ToolProfile& profile);

// Position of the extension's "." in a name, searching back from the end and
// giving up at the first "\" or "/"; npos when the name has no extension.
[[nodiscard]] std::size_t FindExtensionDot(std::string_view name);

}  // namespace tools
