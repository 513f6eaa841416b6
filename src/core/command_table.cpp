/*
 * Converts one command entry between its struct and its stored bytes. Both directions share the
 * same offsets and the same pair of word helpers, so decoding what was encoded gives an equal
 * entry. The spans carry their length in the type, so no length is checked at run time.
 */
#include "core/command_table.h"

#include <algorithm>

#include "services/bytes.h"

namespace core {

namespace {

std::int16_t Word(std::span<const std::uint8_t, kCommandEntrySize> bytes, std::size_t at) {
  // The cast keeps the bit pattern, so stored bytes FF FF become -1.
  return static_cast<std::int16_t>(services::le::U16(bytes.data() + at));
}

void PutWord(std::span<std::uint8_t, kCommandEntrySize> bytes, std::size_t at, std::int16_t value) {
  services::le::PutU16(bytes.data() + at, static_cast<std::uint16_t>(value));
}

// Field offsets within the 13 stored bytes.
constexpr std::size_t kMinimumAt = kCommandNameWidth;
// Each offset follows from the one before: minimum at 5, maximum at 7, kind at 9 and version at
// 11, which ends at 13.
constexpr std::size_t kMaximumAt = kMinimumAt + 2;
constexpr std::size_t kKindAt = kMaximumAt + 2;
constexpr std::size_t kVersionAt = kKindAt + 2;

}  // namespace

CommandEntry DecodeCommandEntry(std::span<const std::uint8_t, kCommandEntrySize> bytes) {
  CommandEntry entry;
  std::copy_n(bytes.begin(), kCommandNameWidth, entry.name.begin());
  entry.minimum = Word(bytes, kMinimumAt);
  entry.maximum = Word(bytes, kMaximumAt);
  entry.kind = Word(bytes, kKindAt);
  std::copy_n(bytes.begin() + kVersionAt, kTableVersionWidth, entry.version.begin());
  return entry;
}

void EncodeCommandEntry(const CommandEntry& entry,
                        std::span<std::uint8_t, kCommandEntrySize> bytes) {
  std::copy_n(entry.name.begin(), kCommandNameWidth, bytes.begin());
  PutWord(bytes, kMinimumAt, entry.minimum);
  PutWord(bytes, kMaximumAt, entry.maximum);
  PutWord(bytes, kKindAt, entry.kind);
  std::copy_n(entry.version.begin(), kTableVersionWidth, bytes.begin() + kVersionAt);
}

}  // namespace core
