#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// A number read from the front of a text the way BASIC's VAL reads it.
struct NumberRead {
  double value = 0;
  std::size_t used = 0;  // characters consumed; 0 when no digit was found
};

// Reads an optional sign, digits, an optional point with digits and an
// optional E or D exponent, stopping at the first character that does not fit.
// Leading blanks are skipped. A text without digits reads as 0 with used 0.
[[nodiscard]] NumberRead ReadNumber(std::string_view text);

// VAL: the number at the front of the text, 0 when there is none.
[[nodiscard]] double Val(std::string_view text);

// Rounds to the nearest integer, halves to even, as BASIC's integer
// conversion does; values outside int32 are held at its limits.
[[nodiscard]] std::int32_t RoundToInteger(double value);

// A whole number as PRINT shows it: a blank or "-" for the sign, the digits,
// one trailing blank (" 42 ", "-7 ").
[[nodiscard]] std::string NumberText(std::int64_t value);

}  // namespace tools
