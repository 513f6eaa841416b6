#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/name_index.h"

namespace ks5x {

// The table version stamped into every compiled program.
inline constexpr std::string_view kTableVersion = "51";

// What LookupCommand hands back for a found entry.
enum class LookupMode : int { kNumber = 0, kMinimum = 1, kKind = 2, kMaximum = 3 };

inline constexpr std::int16_t kLookupBadMode = -1;
inline constexpr std::int16_t kLookupVersionTooNew = -2;
inline constexpr std::int16_t kLookupNotFound = -3;

// Fills the table from the built-in command list, slot 0 upwards, up to and
// including the "END" terminator.
void LoadCommandTable(core::CommandTable& table);

// The number (or another field, by mode) of the command spelt exactly name.
// -1 for an unknown mode, -2 when min_version is above the table version, -3
// when the name is not in the table.
[[nodiscard]] std::int16_t LookupCommand(const core::CommandTable& table, std::string_view name,
                                         int mode, std::string_view min_version);

// The table's commands by name, for a caller that looks up many (the
// compiler, once a line): the answers LookupCommand gives, each found in one
// step instead of a walk over the table.
class CommandIndex {
 public:
  CommandIndex(const core::CommandTable& table, std::string_view min_version);

  // The slot of the command spelt exactly name, as LookupCommand's number:
  // -2 when min_version is above the table version, -3 for an unknown name.
  [[nodiscard]] std::int16_t Find(std::string_view name) const;
  // A field of the entry Find answered, as LookupCommand's other modes give it
  // (the error value again for a negative slot).
  [[nodiscard]] std::int16_t Field(std::int16_t slot, LookupMode mode) const;
  // The name of every slot without its padding (EntryName).
  [[nodiscard]] const std::string& Name(std::size_t slot) const { return names_[slot]; }

 private:
  const core::CommandTable& table_;
  bool version_too_new_ = false;
  std::array<std::string, core::kCommandSlots> names_;
  // Looked up by view: a line's first word finds its slot without a string
  // made for it.
  core::NameIndex<std::int16_t> slots_;
};

// The entry's name without its padding spaces.
[[nodiscard]] std::string EntryName(const core::CommandEntry& entry);

}  // namespace ks5x
