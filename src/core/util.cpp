/*
 * Small helpers for bit texts, number texts, trimming and waiting. With a count of 16, BinToInt
 * undoes IntToBin for values from 0 to 65535.
 */
#include "core/util.h"

#include "core/errors.h"
#include "core/system.h"

namespace core {

namespace {
constexpr std::size_t kMaxBitText = 16;
}  // namespace

std::int32_t BinToInt(std::string_view bits) {
  bits = bits.substr(0, std::min(bits.size(), kMaxBitText));
  std::int32_t value = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') value += std::int32_t{1} << i;
  }
  return value;
}

std::int32_t BinToInt(std::string& bits) {
  if (bits.size() > kMaxBitText) bits.resize(kMaxBitText);
  // The explicit view picks the other overload; passing bits itself would call this one again.
  return BinToInt(std::string_view(bits));
}

std::string IntToBin(std::int32_t value, int count) {
  std::string bits(static_cast<std::size_t>(std::max(count, 0)), '0');
  // Greedy from bit n-1 down to bit 0, the first character being bit 0.
  std::int64_t rest = value;
  for (int i = count - 1; i >= 0; --i) {
    const std::int64_t weight = std::int64_t{1} << i;
    // A negative value is below every weight and gives all zeros; one too large for count gives
    // all ones. The value 5 with count 4 takes weight 4, then 1, and gives "1010".
    if (rest >= weight) {
      bits[static_cast<std::size_t>(i)] = '1';
      rest -= weight;
    }
  }
  return bits;
}

std::string IntText(std::int32_t value) {
  if (value < -32768 || value > 32767) throw CrashError{services::err::kOverflow};
  return std::to_string(value);
}

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // An empty text or one of spaces alone ends here, so the search for the last character below
  // must succeed.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

void Delay(System& sys, int seconds) {
  if (seconds <= 0) return;
  sys.host.Present();
  sys.clock().Wait(seconds);
}

}  // namespace core
