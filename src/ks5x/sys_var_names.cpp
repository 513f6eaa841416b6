/*
 * Strips the prefix and scans the name table in order; index 0 becomes 1, so 0 can mean no match.
 */
#include "ks5x/sys_var_names.h"

namespace ks5x {

std::int16_t SysVarIndex(std::string_view name) {
  if (!name.starts_with(kSysVarPrefix)) return 0;
  const std::string_view rest = name.substr(kSysVarPrefix.size());
  for (std::size_t i = 0; i < kSysVarNames.size(); ++i) {
    if (kSysVarNames[i] == rest) return static_cast<std::int16_t>(i + 1);
  }
  return 0;
}

}  // namespace ks5x
