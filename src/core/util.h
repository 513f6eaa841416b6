#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class System;

// A bit text ("11010000") to its value; the first character is bit 0. A text
// longer than 16 characters is cut to its first 16 (the caller's text too).
[[nodiscard]] std::int32_t BinToInt(std::string& bits);
[[nodiscard]] std::int32_t BinToInt(std::string_view bits);
// The n-character bit text of a value, first character bit 0.
[[nodiscard]] std::string IntToBin(std::int32_t value, int count);
// The decimal text of a 16-bit integer (out of range is error 6, Overflow).
[[nodiscard]] std::string IntText(std::int32_t value);
[[nodiscard]] std::string Trim(std::string_view text);
// end - start, plus 86400 when a midnight passed.
[[nodiscard]] inline double ElapsedSeconds(double start, double end) {
  constexpr double kSecondsPerDay = 86400.0;
  return end < start ? end - start + kSecondsPerDay : end - start;
}
// Waits whole seconds on the host clock.
void Delay(System& sys, int seconds);

}  // namespace core
