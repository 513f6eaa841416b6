#include "execute/decoded_window.h"

#include <algorithm>

#include "execute/machine_state.h"
#include "services/bytes.h"

namespace execute {

namespace {

bool InKitMemory(const core::System& sys, std::int16_t handle) {
  if (handle < 0 || handle >= core::kXMemSlots) return false;
  const core::XMemRecord& block = sys.xmem.table[static_cast<std::size_t>(handle)];
  return block.used != 0 && block.kind == core::kKitMemory;
}

// The first variable and the first constant, read so that both copies are
// current when the window's places are counted from them.
constexpr std::int16_t kFirstVariableWord = 0;
constexpr std::int16_t kFirstConstantWord = kLastVariableWord + 1;

std::int16_t WordAt(const char* bytes) {
  return static_cast<std::int16_t>(services::le::U16(bytes));
}

// A comparison or a jump needs its target's two words, a sum its two
// operands; a record with fewer is left to its handler.
void DecodeKind(core::System& sys, const core::ProcessRecord& record, ProgramCopies& copies,
                DecodedRecord& decoded, const char* operands, std::int32_t words) {
  decoded.kind = DecodedKind::kHandler;
  if (IsJump(decoded.run)) {
    if (words < 2) return;
    decoded.target = static_cast<std::int32_t>(services::le::U32(operands));
    decoded.kind = DecodedKind::kJump;
    return;
  }
  const std::int16_t a = words >= 1 ? WordAt(operands) : 0;
  const std::int16_t b = words >= 2 ? WordAt(operands + 2) : 0;
  if (const auto condition = ConditionOf(decoded.run)) {
    if (words < 4) return;
    decoded.a = CopiedValue(sys, record, copies, a);
    decoded.b = CopiedValue(sys, record, copies, b);
    if (!decoded.a || !decoded.b) return;
    decoded.condition = *condition;
    decoded.target = static_cast<std::int32_t>(services::le::U32(operands + 4));
    decoded.kind = DecodedKind::kCompare;
    return;
  }
  if (const auto sum = WholeSumOf(decoded.run)) {
    if (words < 2) return;
    // The sum is stored in B, which must be a whole slot in kit memory.
    const BlockCopy& variables = copies.variables;
    if (b < 0 || b > kLastVariableWord || !variables.bytes) return;
    decoded.a = CopiedValue(sys, record, copies, a);
    decoded.b = CopiedValue(sys, record, copies, b);
    if (!decoded.a || !decoded.b || b >= variables.count) return;
    decoded.slot = variables.bytes + std::ptrdiff_t{b} * kVariableSlotSize;
    decoded.lower = sum->lower;
    decoded.upper = sum->upper;
    decoded.subtract = sum->subtract;
    decoded.kind = DecodedKind::kWholeSum;
  }
}

}  // namespace

DecodedRecord* DecodeRecord(core::System& sys, int process, DecodedWindow& window,
                            ProgramCopies& copies, std::int32_t at) {
  const core::ProcessRecord& record = sys.processes[static_cast<std::size_t>(process - 1)];
  if (at < 1 || at > kLastDecodedIndex) return nullptr;
  if (!InKitMemory(sys, record.ks5) || !InKitMemory(sys, record.var)) return nullptr;
  const auto command = static_cast<std::uint8_t>(record.buffer[static_cast<std::size_t>(at - 1)]);
  const ResolvedSlot& slot = SlotOf(MachineOf(sys), sys, command);
  if (!slot.quiet) return nullptr;
  const std::int32_t words = static_cast<std::uint8_t>(record.buffer[static_cast<std::size_t>(at)]);
  const std::int32_t size = 2 + 2 * words;
  if (size > kDecodedRecordBytes) return nullptr;
  const std::int64_t offset = std::int64_t{record.curloc} + at - 1;
  if (offset < 0 || offset + size > record.lenght) return nullptr;

  // Both copies current first: the places below are made in them, and the
  // window counts its places from their epoch.
  (void)CopiedValue(sys, record, copies, kFirstVariableWord);
  (void)CopiedValue(sys, record, copies, kFirstConstantWord);
  DecodedRecord decoded;
  decoded.command = command;
  decoded.size = size;
  decoded.name = slot.name;
  decoded.run = slot.run;
  const auto words_at = WindowWords(record, at);
  for (std::size_t i = 0; i < decoded.mask.size(); ++i) {
    const std::int32_t from = 8 * static_cast<std::int32_t>(i);
    const std::int32_t count = std::clamp(size - from, 0, 8);
    decoded.mask[i] = count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    decoded.bytes[i] = words_at[i] & decoded.mask[i];
  }
  DecodeKind(sys, record, copies, decoded, record.buffer.data() + at + 1, words);

  const std::uint32_t code_version = sys.xmem.versions[static_cast<std::size_t>(record.ks5)];
  const bool same = window.ks5 == record.ks5 && window.var == record.var &&
                    window.lenght == record.lenght && window.code_version == code_version &&
                    window.copies_epoch == copies.epoch;
  if (!same) {
    // The places of every other record may be gone.
    window.records.fill(DecodedRecord{});
    window.ks5 = record.ks5;
    window.var = record.var;
    window.lenght = record.lenght;
    window.code_version = code_version;
    window.copies_epoch = copies.epoch;
  }
  DecodedRecord& place = window.records[static_cast<std::size_t>(at - 1)];
  place = decoded;
  return &place;
}

}  // namespace execute
