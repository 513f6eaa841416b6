#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/segpeel/object_file.h"

namespace segpeel {

inline constexpr tools::ToolProfile kProfile{"op$", ".OBJ", tools::NameScan::kThreeNames, true};

// One line of the symbol tables: the name in 33 columns (two blanks after a
// longer one), the offset in 5 decimal columns, then "(" 4 hex digits "h)".
[[nodiscard]] std::string SymbolLine(const PublicSymbol& symbol);

// The BASIC source: a comment header naming the object file and its symbols,
// an empty line, then the assignments that rebuild the segment.
[[nodiscard]] std::vector<std::string> BuildSourceFile(const tools::CommandLine& line,
                                                       std::span<const PublicSymbol> symbols,
                                                       std::span<const std::uint8_t> segment);

// The symbol list written beside a raw binary.
[[nodiscard]] std::vector<std::string> BuildSymbolList(const tools::CommandLine& line,
                                                       std::span<const PublicSymbol> symbols);

// One whole run on a command tail; files are named relative to the current
// folder. Returns the exit status.
[[nodiscard]] int RunSegpeel(std::string_view tail, std::ostream& screen);

}  // namespace segpeel
