#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace compiler {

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

// The table version stamped into every compiled program.
inline constexpr std::string_view kTableVersion = "51";

// What LookupCommand hands back for a found entry.
enum class LookupMode : int { kNumber = 0, kMinimum = 1, kKind = 2, kMaximum = 3 };

inline constexpr std::int16_t kLookupBadMode = -1;
inline constexpr std::int16_t kLookupVersionTooNew = -2;
inline constexpr std::int16_t kLookupNotFound = -3;

// Fills the table from the built-in command list, slot 0 upwards, up to and
// including the "END" terminator.
void LoadCommandTable(CommandTable& table);

// The number (or another field, by mode) of the command spelt exactly name.
// -1 for an unknown mode, -2 when min_version is above the table version, -3
// when the name is not in the table.
[[nodiscard]] std::int16_t LookupCommand(const CommandTable& table, std::string_view name, int mode,
                                         std::string_view min_version);

// The entry's name without its padding spaces.
[[nodiscard]] std::string EntryName(const CommandEntry& entry);

}  // namespace compiler
