#pragma once

// The values behind the "sys." names of a script: system variable n is the
// operand word 16384 + n, n numbered as ks5x::kSysVarNames (from 1).
// They are read-only: no command can store into them.

#include <string>
#include <string_view>

namespace core {
class System;
}

namespace execute {

// The extended-memory library the system runs on, as "sys.Lib" reports it.
inline constexpr std::string_view kLibraryName = "B4G";

// The current value of system variable n as a text; the empty text for a
// number without a variable.
[[nodiscard]] std::string SystemValue(core::System& sys, int n);

}  // namespace execute
