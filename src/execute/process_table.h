#pragma once

#include <array>

namespace execute {

// One loaded script program. The fields are laid out by the shell and the
// script machine.
struct ProcessRecord {};

constexpr int kProcessSlots = 65;
using ProcessTable = std::array<ProcessRecord, kProcessSlots>;

}  // namespace execute
