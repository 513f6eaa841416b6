#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

using Bytes = std::vector<std::uint8_t>;

// The BASIC assignments that rebuild the bytes in the string variable
// `variable`: V = "..." then V = V + "..." lines, each byte as two upper-case
// hex digits, a line closed before it would reach `width` characters. No
// bytes give the single line V = "".
[[nodiscard]] std::vector<std::string> BuildSourceLines(std::span<const std::uint8_t> code,
                                                        std::string_view variable, int width);

// A file counts as present when it exists as a regular file (a directory of
// that name does not count).
[[nodiscard]] bool FileIsPresent(const std::string& name);

// The whole file, or nothing when it cannot be opened or read.
[[nodiscard]] std::optional<Bytes> ReadWholeFile(const std::string& name);

// The whole file as text bytes, or nothing when it cannot be opened or read.
[[nodiscard]] std::optional<std::string> ReadWholeText(const std::string& name);

// Gives the file exactly these bytes in one step: they are written to a new
// file beside it, flushed and closed, then renamed over it. False, with the
// old file as it was and no new file left, when that fails.
[[nodiscard]] bool ReplaceFileWhole(const std::string& name, std::string_view bytes);

// Creates the file anew holding exactly the bytes (ReplaceFileWhole). False
// when it cannot be written.
[[nodiscard]] bool WriteRawFile(const std::string& name, std::span<const std::uint8_t> bytes);

// Creates the file anew with each line ended by CR LF, as DOS text files
// are (ReplaceFileWhole).
[[nodiscard]] bool WriteTextLines(const std::string& name, std::span<const std::string> lines);

}  // namespace tools
