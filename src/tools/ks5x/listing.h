#pragma once

// "ks5x dis": what a compiled program holds, read back from its bytes with
// the format code the loader uses, and the check that a debug listing the
// compiler wrote still describes those bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ks5x/program_format.h"

namespace ks5x_tool {

// A compiled program taken apart: its header, its records with their code
// offsets, and its constants.
struct ProgramParts {
  ks5x::ProgramHeader header;
  std::vector<ks5x::CommandRecord> records;
  std::vector<std::size_t> offsets;
  std::vector<std::string> constants;
};

// The parts of a compiled program file; nothing, with the reason in error,
// when it is no program or its body is damaged.
[[nodiscard]] std::optional<ProgramParts> TakeApart(std::string_view file, std::string& error);

// The listing made from the records: a head with the header's counts and
// requirements, then one line per record: its offset, the command name, and
// its operands (variables as vN, constants as their text, system variables
// by their sys. names, jump targets as "-> offset").
[[nodiscard]] std::vector<std::string> RecordListing(const ProgramParts& parts);

// True when a debug listing (its lines, line ends dropped) names the same
// records at the same offsets as the program.
[[nodiscard]] bool ListingDescribes(const std::vector<std::string>& listing,
                                    const ProgramParts& parts);

// The lines of a text, each without its CR LF or LF.
[[nodiscard]] std::vector<std::string> LinesOf(std::string_view text);

}  // namespace ks5x_tool
