#pragma once

// Sources and programs brought into a workspace: a host source compiled by
// the compiler as "compile" at the prompt does, and a host file made ready to
// run or list, whichever of the two it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ks5x/workspace.h"

namespace ks5x_tool {

struct CompileOutcome {
  std::int16_t result = 0;
  std::vector<std::string> report;     // the report's lines
  std::optional<std::string> program;  // the compiled bytes, on success
  std::optional<std::string> listing;  // the debug listing, on success
};

// Stores the source (none: there is no such file) as source_name at the root
// and compiles it to executable_name, the names the report shows.
[[nodiscard]] CompileOutcome CompileSource(Workspace& workspace, std::string_view source_name,
                                           const std::optional<std::string>& source,
                                           std::string_view executable_name);

// The report's reason for a failed compile in one line: "Syntax not found.
// (Row: 3)".
[[nodiscard]] std::string FailureLine(const CompileOutcome& outcome);

// A host file ready to load: its compiled bytes (compiled first when the
// file is a source) and the name it goes by; error says why there is none.
struct ProgramBytes {
  std::string program;
  std::string name;
  bool compiled_here = false;
  std::optional<std::string> listing;  // when compiled here
  std::string error;
};

// A file is taken for a compiled program when it begins with the magic "KS".
[[nodiscard]] ProgramBytes BringProgram(Workspace& workspace, const std::string& host_path);

// The last component of a host path.
[[nodiscard]] std::string BaseName(const std::string& host_path);

}  // namespace ks5x_tool
