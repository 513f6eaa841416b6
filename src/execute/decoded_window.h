#pragma once

// The decoded form of a program's code window: for each place a record can
// start at, the record's bytes as they were decoded, what the step does
// (a jump, a comparison, an integer sum, or its handler) and the places of
// its operands' values, worked out once. A step taken from it checks only
// that the bytes in the window are those it was decoded from and that the
// program's blocks and copies are those its places belong to. Only the
// machine's own sources include this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/command_table.h"
#include "core/system.h"
#include "execute/commands.h"
#include "execute/interpreter.h"
#include "execute/program_copies.h"

namespace execute {

// The longest record taken from the decoded form, and the last window
// index its bytes can start at so that they are read as two whole words.
inline constexpr std::int32_t kDecodedRecordBytes = 16;
inline constexpr std::int32_t kLastDecodedIndex = kWindowSize - kDecodedRecordBytes + 1;

enum class DecodedKind : std::uint8_t {
  kNone,      // not decoded
  kHandler,   // the handler of the command, on a Step
  kJump,      // jmp T
  kCompare,   // a comparison A, B, T
  kWholeSum,  // an integer-typed add or sub A, B
};

struct DecodedRecord {
  // The record's bytes (command, count, operands), and which of the sixteen
  // bytes from its start they are.
  std::array<std::uint64_t, 2> bytes{};
  std::array<std::uint64_t, 2> mask{};
  DecodedKind kind = DecodedKind::kNone;
  std::uint8_t command = 0;
  std::int32_t size = 0;  // 2 + the operand bytes
  // The command slot's name when its handler was resolved.
  std::array<char, core::kCommandNameWidth> name{};
  CommandHandler run = nullptr;
  Condition condition = Condition::kEqual;
  bool subtract = false;
  std::int32_t target = 0;
  double lower = 0;
  double upper = 0;
  // The places of operands A and B (B is the destination of a sum).
  CachedValue* a = nullptr;
  CachedValue* b = nullptr;
  char* slot = nullptr;  // B's variable slot in kit memory
};

// The decoded records of one program's window, with what their places were
// made from.
struct DecodedWindow {
  std::int16_t ks5 = core::kNoBlock;
  std::int16_t var = core::kNoBlock;
  std::int32_t lenght = 0;
  std::uint32_t code_version = 0;
  std::uint64_t copies_epoch = 0;
  // By window index - 1 of the record's first byte.
  std::array<DecodedRecord, kLastDecodedIndex> records{};
};

// The sixteen window bytes from index at (1-based) as two words.
[[gnu::always_inline]] inline std::array<std::uint64_t, 2> WindowWords(
    const core::ProcessRecord& record, std::int32_t at) {
  std::array<std::uint64_t, 2> words;
  std::memcpy(words.data(), record.buffer.data() + (at - 1), sizeof words);
  return words;
}

// Two command names compared as a word and a byte, which a call to memcmp
// would cost more than.
[[gnu::always_inline]] inline bool SameName(const std::array<char, core::kCommandNameWidth>& x,
                                            const std::array<char, core::kCommandNameWidth>& y) {
  static_assert(core::kCommandNameWidth == 5);
  std::uint32_t head_x, head_y;
  std::memcpy(&head_x, x.data(), sizeof head_x);
  std::memcpy(&head_y, y.data(), sizeof head_y);
  return head_x == head_y && x[4] == y[4];
}

// Whether the record names the window's two blocks, ks5 and var, which lie
// side by side in it: compared as one word.
[[gnu::always_inline]] inline bool SameHandles(const core::ProcessRecord& record,
                                               const DecodedWindow& window) {
  static_assert(offsetof(core::ProcessRecord, var) == offsetof(core::ProcessRecord, ks5) + 2);
  static_assert(offsetof(DecodedWindow, var) == offsetof(DecodedWindow, ks5) + 2);
  std::uint32_t in_record, in_window;
  std::memcpy(&in_record, &record.ks5, sizeof in_record);
  std::memcpy(&in_window, &window.ks5, sizeof in_window);
  return in_record == in_window;
}

// Whether the decoded record still stands for the step at window index at:
// the window holds its bytes, and the program's blocks and copies are those
// its places were made in (every write to a block but the program's own
// stores changes its version; a copy begun anew changes its epoch).
[[gnu::always_inline]] inline bool Stands(const core::System& sys,
                                          const core::ProcessRecord& record,
                                          const ProgramCopies& copies, const DecodedWindow& window,
                                          const DecodedRecord& decoded, std::int32_t at) {
  const auto words = WindowWords(record, at);
  const std::uint64_t differ = ((words[0] ^ decoded.bytes[0]) & decoded.mask[0]) |
                               ((words[1] ^ decoded.bytes[1]) & decoded.mask[1]);
  if (differ != 0 || decoded.kind == DecodedKind::kNone) return false;
  // A record is decoded only into a window whose blocks are live handles.
  const auto& versions = sys.xmem.versions;
  return SameHandles(record, window) && record.lenght == window.lenght &&
         versions[static_cast<std::size_t>(window.ks5)] == window.code_version &&
         copies.epoch == window.copies_epoch &&
         copies.variables.version == versions[static_cast<std::size_t>(window.var)] &&
         SameName(sys.commands[decoded.command].name, decoded.name);
}

// Decodes the record at window index at (1-based, at most
// kLastDecodedIndex) of a quiet command, whose bytes lie whole inside the
// window and the code section, for a program whose blocks are in kit
// memory; null, with the window unchanged, for any other record.
DecodedRecord* DecodeRecord(core::System& sys, int process, DecodedWindow& window,
                            ProgramCopies& copies, std::int32_t at);

}  // namespace execute
