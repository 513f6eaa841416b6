#pragma once

// The value model of the script machine. Every value is a text of 0 to 8192
// bytes; numbers are kept as their NumberText and read back with Val, so a
// variable has no type of its own: the command that reads it decides.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace execute {

// The longest text a variable slot, a constant or one block transfer holds.
inline constexpr std::size_t kMaxValueLength = 8192;
// Unquote keeps at most this many characters: the longest item of a token list.
inline constexpr std::size_t kMaxUnquotedLength = 255;

// The number at the start of a text, as BASIC's VAL reads it: leading blanks
// skipped, then a sign, digits, a point and an "E" or "D" exponent as far as
// they go; 0 when the text does not start with a number. A number beyond the
// double range reads as an infinity: above every bound, and no result.
[[nodiscard]] double Val(std::string_view text);

// The text form of a double-precision value: "-" for negatives, no blank,
// no leading zero before a point (".5"), and exponent notation with "D" once
// plain digits would need more places than the type shows ("1D+16"). The
// digits are the fewest that read back to the same value.
[[nodiscard]] std::string NumberText(double value);
// The same for a value rounded to single precision, with "E" ("3.402823E+38").
[[nodiscard]] std::string SingleNumberText(double value);
// The plain digits of an integer.
[[nodiscard]] std::string IntegerText(std::int64_t value);

// Rounding to the nearest integer with halves to the even neighbour; nothing
// when the rounded value lies outside the type (BASIC's overflow).
[[nodiscard]] std::optional<std::int16_t> RoundToInt16(double value);
[[nodiscard]] std::optional<std::int32_t> RoundToInt32(double value);

// True when the text is exactly the NumberText of its own value: "5", "-3",
// ".5" are; "05", "0.5", "5.0", "+5", " 5" and "" are not.
[[nodiscard]] bool CanonicalNumber(std::string_view text);

// The text between the first pair of double quotes: a double quote in the
// last place is dropped, the rest split at every double quote, and the second
// piece kept (empty when there is none), cut to 255 characters.
[[nodiscard]] std::string Unquote(std::string_view text);

}  // namespace execute
