#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tally {

// Where the build number lives, relative to the folder the build runs in.
inline constexpr std::string_view kBuildFile = "BIN/build.dmp";

// The first item of the file as a single-precision number: leading blanks
// and line ends skipped, the item ending at a blank, comma or line end.
// Nothing when the item is not wholly a number or does not fit a single.
[[nodiscard]] std::optional<float> ReadBuildNumber(std::string_view text);

// One whole run in `folder`. The tail matters only when it asks for help.
// Returns the exit status.
[[nodiscard]] int RunTally(std::string_view tail, const std::filesystem::path& folder,
                           std::ostream& screen);

}  // namespace tally
