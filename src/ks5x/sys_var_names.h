#pragma once

// The names a KS5x program may write after "sys." to read a system value.
// Their numbers are part of the compiled-program format: the operand word of
// system variable n is 16384 + n.

#include <array>
#include <cstdint>
#include <string_view>

namespace ks5x {

inline constexpr std::string_view kSysVarPrefix = "sys.";

// System variable n (from 1) is kSysVarNames[n - 1]; the order is fixed by the
// program format.
inline constexpr std::array<std::string_view, 17> kSysVarNames = {
    "xRes",    "yRes",     "TXTxRes", "TXTyRes", "cRange",  "SVGA", "GFX", "CurDir", "CurDrive",
    "CurUser", "nThreads", "CPS",     "Reboot",  "Version", "Core", "Lib", "PMode"};

// The number of a "sys." name: 0 unless name is "sys." followed by one of the
// names above, spelt exactly (case matters).
[[nodiscard]] std::int16_t SysVarIndex(std::string_view name);

}  // namespace ks5x
