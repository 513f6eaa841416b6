#pragma once

#include <array>

namespace compiler {

// One entry of the KS5x command table (laid out by the command table's owner).
struct CommandEntry {};

constexpr int kCommandSlots = 257;
using CommandTable = std::array<CommandEntry, kCommandSlots>;

}  // namespace compiler
