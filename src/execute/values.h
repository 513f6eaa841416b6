#pragma once

// The value model of the script machine. Every value is a text of 0 to 8192
// bytes; numbers are kept as their services::NumberText and read back with
// services::Val, so a
// variable has no type of its own: the command that reads it decides.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/basic_number.h"

namespace execute {

// The longest text a variable slot, a constant or one block transfer holds.
inline constexpr std::size_t kMaxValueLength = 8192;
// Unquote keeps at most this many characters: the longest item of a token list.
inline constexpr std::size_t kMaxUnquotedLength = 255;

// The text between the first pair of double quotes: a double quote in the
// last place is dropped, the rest split at every double quote, and the second
// piece kept (empty when there is none), cut to 255 characters.
[[nodiscard]] std::string Unquote(std::string_view text);

}  // namespace execute
