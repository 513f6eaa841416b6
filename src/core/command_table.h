#pragma once

// The command table the system loads at start-up and the compiler and the
// script machine read: one 13-byte entry per KS5x command.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace core {

inline constexpr std::size_t kCommandNameWidth = 5;
inline constexpr std::size_t kTableVersionWidth = 2;

// One KS5x command. The slot number is the command number a compiled program
// stores, so the order of the table is part of the program format.
struct CommandEntry {
  std::array<char, kCommandNameWidth> name{};  // space-padded once loaded
  std::int16_t minimum = 0;                    // fewest operands
  std::int16_t maximum = 0;                    // most operands; 0: operands are not looked at
  std::int16_t kind = 0;                       // carried along, acted on by nothing
  std::array<char, kTableVersionWidth> version{};

  bool operator==(const CommandEntry&) const = default;
};

inline constexpr std::size_t kCommandEntrySize = 13;
static_assert(kCommandNameWidth + 3 * sizeof(std::int16_t) + kTableVersionWidth ==
                  kCommandEntrySize,
              "a command entry is 13 bytes");

[[nodiscard]] CommandEntry DecodeCommandEntry(
    std::span<const std::uint8_t, kCommandEntrySize> bytes);
void EncodeCommandEntry(const CommandEntry& entry,
                        std::span<std::uint8_t, kCommandEntrySize> bytes);

inline constexpr int kCommandSlots = 257;
using CommandTable = std::array<CommandEntry, kCommandSlots>;

}  // namespace core
