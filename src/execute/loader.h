#pragma once

// The program loader: a compiled KS5x program stored in HLVFS becomes a
// running process in the next free record of the process table.

#include <cstdint>
#include <string>
#include <string_view>

namespace core {
class System;
}

namespace execute {

// Work files of a load, in the host folder TEMP; both are gone when the load
// returns.
inline constexpr std::string_view kPackedBodyFile = "TEMP/dec.hhd";
inline constexpr std::string_view kBodyFolder = "TEMP/";
inline constexpr std::string_view kBodyExtension = ".ks5";
// Free extended memory a program's extra memory request must leave.
inline constexpr std::int64_t kMemoryReserve = 1024;

// Loads the program file with the 8-digit HLVFS identifier id. Success shows
// only as nThreads one larger, with the new record complete. A file that is
// no program for this system, a display it cannot run in, extra memory that
// cannot be had, a packed body that does not unpack to the length its header
// gives, or blocks the store cannot provide: nothing is registered and
// nothing is said.
void LoadProgram(core::System& sys, const std::string& id);

}  // namespace execute
