#pragma once

// ks5x, the script writer's host tool: compile a KS5x source, run a program
// headless with its output as text, list what a compiled program holds.

#include <ostream>
#include <string>
#include <vector>

namespace ks5x_tool {

// Exit status for a command line the tool does not understand.
inline constexpr int kUsageStatus = 2;

// Runs one command line (the arguments after the program name); answers the
// exit status.
[[nodiscard]] int RunTool(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

}  // namespace ks5x_tool
