#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace hlvfs::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // an error, or check found inconsistencies
inline constexpr int kExitUsage = 2;

// Runs one command line (without the program name): listings and file
// contents go to out, error lines to err. Answers the exit status.
[[nodiscard]] int RunTool(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

}  // namespace hlvfs::tool
