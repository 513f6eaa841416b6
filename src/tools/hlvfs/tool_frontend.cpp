#include "tools/hlvfs/tool_frontend.h"

#include <chrono>
#include <ctime>

namespace hlvfs::tool {

// The time of day keeps its fractions: it seeds the identifiers, and two runs
// within one second should not walk the same sequence.
services::WallTime ToolFrontend::Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t whole = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole, &local);
  const double fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(whole)).count();
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction};
}

}  // namespace hlvfs::tool
