#pragma once

// Numbers as BASIC reads and writes them, in the styles the system needs:
// VAL's reading of a number text (and the source compiler's variant of it),
// PRINT's forms, and the text form the script machine keeps its numbers in.
// Every part of the system that turns numbers into texts or back comes here,
// so that a number reads and prints the same wherever it appears.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// --- reading ---------------------------------------------------------------

// A number read from the front of a text.
struct NumberRead {
  double value = 0;
  std::size_t used = 0;  // characters consumed; 0 when no digit was found
};

// VAL: leading blanks skipped, then a sign, digits, a point and an "E" or "D"
// exponent as far as they go (the exponent only when digits follow its letter
// and sign); 0 with nothing used when the text does not start with a number.
// A number beyond the double range reads as an infinity, one too small for it
// as 0. The reading does not depend on the locale.
[[nodiscard]] NumberRead ReadNumber(std::string_view text);
[[nodiscard]] double Val(std::string_view text);

// VAL as the compiler reads numbers in source text: blanks, TABs and line
// feeds are skipped wherever they stand; "&H" and "&O" (or "&" alone) give
// hexadecimal and octal, read as a signed 16-bit integer up to four digits'
// worth and a signed 32-bit one beyond; anything else reads as Val does.
[[nodiscard]] double SourceVal(std::string_view text);

// --- PRINT ----------------------------------------------------------------

// PRINT's form of a number without the surrounding blanks: "53", "-5", ".5",
// "1E+20"; single precision shows at most 7 significant digits (exponent
// letter E), double precision 16 (letter D).
[[nodiscard]] std::string BasicNumberDigits(double value, bool single_precision = true);
// The print-item form: a blank or "-" for the sign, the digits, one trailing
// blank (" 53 ", "-5 ").
[[nodiscard]] std::string BasicNumberText(double value, bool single_precision = true);
// The print-item form of a whole number held in an integer: every digit
// (" 65536 ", "-7 ").
[[nodiscard]] std::string IntegerPrintText(std::int64_t value);

// --- the script machine's number texts --------------------------------------

// The text form of a double-precision value: "-" for negatives, no blank, no
// leading zero before a point (".5"), and exponent notation with "D" once
// plain digits would need more places than the type shows ("1D+16"). The
// digits are the fewest that read back to the same value.
[[nodiscard]] std::string NumberText(double value);
// The same for a value rounded to single precision, with "E" ("3.402823E+38").
[[nodiscard]] std::string SingleNumberText(double value);
// The plain digits of an integer.
[[nodiscard]] std::string IntegerText(std::int64_t value);
// True when the text is exactly the NumberText of its own value: "5", "-3",
// ".5" are; "05", "0.5", "5.0", "+5", " 5" and "" are not.
[[nodiscard]] bool CanonicalNumber(std::string_view text);

// --- rounding ---------------------------------------------------------------

// To the nearest integer with halves to the even neighbour, as BASIC's
// integer conversion does; nothing when the rounded value lies outside the
// type (BASIC's overflow).
[[nodiscard]] inline std::optional<std::int16_t> RoundToInt16(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
        rounded <= std::numeric_limits<std::int16_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}
[[nodiscard]] inline std::optional<std::int32_t> RoundToInt32(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace services
