#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/common/code_output.h"

namespace codepick {

// True when every character, upper-cased, is 0-9 or A-F; the empty text too.
[[nodiscard]] bool IsHexText(std::string_view text);

// Appends the code bytes printed on one listing line: the line counts only
// when columns 13 to 16 hold a hexadecimal address and it is longer than 18
// characters; the code field after column 18 ends at two blanks in a row.
void PickLineCode(std::string_view line, tools::Bytes& code);

// The code of a whole listing, lines ended by CR LF, LF or CR.
[[nodiscard]] tools::Bytes ConvertListing(std::string_view listing);

}  // namespace codepick
