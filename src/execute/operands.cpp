// Operands and the code window: the variable block, the constant pool, the
// system variables and the 512 code bytes a program reads its commands from.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/system.h"
#include "execute/commands.h"
#include "execute/interpreter.h"
#include "execute/machine_state.h"
#include "execute/system_variables.h"
#include "execute/values.h"
#include "services/bytes.h"
#include "wrapper/xmem.h"

namespace execute {

namespace {

constexpr std::int16_t kLengthBytes = 2;

std::int16_t LengthAt(std::string_view bytes) {
  return static_cast<std::int16_t>(services::le::U16At(bytes, 0));
}

std::string LengthBytes(std::size_t length) {
  std::string bytes;
  services::le::AppendU16(bytes, static_cast<std::uint16_t>(length));
  return bytes;
}

core::ProcessRecord& RecordOf(core::System& sys, int process) {
  return sys.processes[static_cast<std::size_t>(process - 1)];
}

std::string VariableValue(core::System& sys, const core::ProcessRecord& record, std::int16_t word) {
  const std::int32_t slot = word * kVariableSlotSize;
  const std::int16_t length = LengthAt(wrapper::ReadXMem(sys, record.var, slot, kLengthBytes));
  return wrapper::ReadXMem(sys, record.var, slot + kLengthBytes, length);
}

// Entry k (from 1) of the pool behind the code section. Entries before it
// are stepped over by their lengths alone; a length outside 1..8192 counts
// as an empty entry whose length field is all there is of it.
std::string ConstantValue(core::System& sys, const core::ProcessRecord& record, int k) {
  std::int64_t at = record.lenght;
  for (int entry = 1;; ++entry) {
    if (at < 0 || at > std::numeric_limits<std::int32_t>::max()) return {};
    const auto offset = static_cast<std::int32_t>(at);
    std::int16_t length = LengthAt(wrapper::ReadXMem(sys, record.ks5, offset, kLengthBytes));
    if (length < 1 || length > static_cast<std::int16_t>(kMaxValueLength)) length = 0;
    if (entry == k) {
      if (length == 0) return {};
      return wrapper::ReadXMem(sys, record.ks5, offset + kLengthBytes, length);
    }
    at += kLengthBytes + length;
  }
}

bool ValidHandle(std::int16_t handle) {
  return handle >= 0 && handle < core::kXMemSlots;
}

// The number of whole variable slots in the program's variable block: words
// below it are kept in the copy, the others read through the store each time.
std::int32_t WholeSlots(const core::System& sys, std::int16_t handle) {
  if (!ValidHandle(handle)) return 0;
  const core::XMemRecord& block = sys.xmem.table[static_cast<std::size_t>(handle)];
  return block.used != 0 && block.size > 0 ? block.size / kVariableSlotSize : 0;
}

// Constant numbers run from 1 to this.
constexpr std::int32_t kConstantEntries = kLastConstantWord - kLastVariableWord;

std::uint32_t VersionOf(const core::System& sys, std::int16_t handle) {
  return sys.xmem.versions[static_cast<std::size_t>(handle)];
}

bool Current(const core::System& sys, const BlockCopy& copy, std::int16_t handle,
             std::int32_t origin) {
  return copy.handle == handle && copy.version == VersionOf(sys, handle) && copy.origin == origin;
}

// Begins the copy of a block anew, with count empty places.
void Begin(core::System& sys, ProgramCopies& copies, BlockCopy& copy, std::int16_t handle,
           std::int32_t origin, std::int32_t count) {
  copy.handle = handle;
  copy.version = VersionOf(sys, handle);
  copy.origin = origin;
  copy.bytes = wrapper::KitBlockBytes(sys, handle).data();
  copy.count = count;
  ++copies.epoch;
  copy.values.clear();
  copy.values.resize(static_cast<std::size_t>(count));
}

ProgramCopies& CopiesOf(core::System& sys, int process) {
  return MachineOf(sys).programs[static_cast<std::size_t>(process - 1)];
}

// The text of a whole slot in kit memory, as VariableValue reads it: a
// length beyond 8192 (either sign) gives the empty text.
std::string_view SlotText(const char* slot) {
  const auto length = static_cast<std::int16_t>(services::le::U16(slot));
  const int count = std::abs(int{length});
  if (count > static_cast<int>(kMaxValueLength)) return {};
  return {slot + kLengthBytes, static_cast<std::size_t>(count)};
}

CachedValue* VariablePlace(core::System& sys, const core::ProcessRecord& record,
                           ProgramCopies& copies, std::int16_t word) {
  if (!ValidHandle(record.var)) return nullptr;
  BlockCopy& copy = copies.variables;
  if (!Current(sys, copy, record.var, 0))
    Begin(sys, copies, copy, record.var, 0, WholeSlots(sys, record.var));
  if (word >= copy.count) return nullptr;
  auto& entry = copy.values[static_cast<std::size_t>(word)];
  if (!entry) {
    entry = std::make_unique<CachedValue>();
    if (copy.bytes) {
      entry->View(SlotText(copy.bytes + std::ptrdiff_t{word} * kVariableSlotSize));
    } else {
      entry->Assign(VariableValue(sys, record, word));
    }
  }
  return entry.get();
}

CachedValue* ConstantPlace(core::System& sys, const core::ProcessRecord& record,
                           ProgramCopies& copies, int k) {
  if (!ValidHandle(record.ks5)) return nullptr;
  BlockCopy& copy = copies.constants;
  if (!Current(sys, copy, record.ks5, record.lenght)) {
    Begin(sys, copies, copy, record.ks5, record.lenght, kConstantEntries + 1);
  }
  auto& entry = copy.values[static_cast<std::size_t>(k)];
  if (!entry) entry = std::make_unique<CachedValue>(ConstantValue(sys, record, k));
  return entry.get();
}

}  // namespace

CachedValue* CopiedValue(core::System& sys, const core::ProcessRecord& record,
                         ProgramCopies& copies, std::int16_t word) {
  if (word < 0) return nullptr;
  if (word <= kLastVariableWord) return VariablePlace(sys, record, copies, word);
  if (word <= kLastConstantWord)
    return ConstantPlace(sys, record, copies, word - kLastVariableWord);
  return nullptr;
}

namespace {

std::string UncopiedValue(core::System& sys, const core::ProcessRecord& record, std::int16_t word) {
  if (word < 0) return {};
  if (word <= kLastVariableWord) return VariableValue(sys, record, word);
  if (word <= kLastConstantWord) return ConstantValue(sys, record, word - kLastVariableWord);
  return SystemValue(sys, word - kLastConstantWord);
}

// The slot of a variable word in kit memory when the program's copy is
// current (so the copy can be kept in step by a store); null otherwise.
char* KitSlot(core::System& sys, const core::ProcessRecord& record, BlockCopy& copy,
              std::int16_t word) {
  if (!copy.bytes || word >= copy.count || !ValidHandle(record.var)) return nullptr;
  if (!Current(sys, copy, record.var, 0)) return nullptr;
  return copy.bytes + std::ptrdiff_t{word} * kVariableSlotSize;
}

// After a store into kit memory: the block has changed, by the copy's own
// hand, and the place of the word shows the new text.
CachedValue& Stored(core::System& sys, const core::ProcessRecord& record, BlockCopy& copy,
                    std::int16_t word) {
  wrapper::MarkXMemChanged(sys, record.var);
  copy.version = VersionOf(sys, record.var);
  auto& entry = copy.values[static_cast<std::size_t>(word)];
  if (!entry) entry = std::make_unique<CachedValue>();
  return *entry;
}

// Writes text into the slot of a variable word (0 .. 8192) and keeps the copy
// in step: a copy that was current before the write stays current, holding
// the text with number as its reading when one is given (the text is then
// the number's NumberText).
void WriteSlot(core::System& sys, const core::ProcessRecord& record, ProgramCopies& copies,
               std::int16_t word, std::string_view text, const std::optional<double>& number) {
  BlockCopy& copy = copies.variables;
  if (char* slot = KitSlot(sys, record, copy, word)) {
    // As WriteXMem writes it: the length always, the bytes when there are 1
    // to 8192 of them. A longer text leaves its length only, and so reads as
    // the empty text.
    services::le::PutU16(slot, static_cast<std::uint16_t>(text.size()));
    const bool fits = text.size() <= kMaxValueLength;
    if (fits && !text.empty()) std::memmove(slot + kLengthBytes, text.data(), text.size());
    CachedValue& entry = Stored(sys, record, copy, word);
    if (number && fits) {
      entry.ViewNumber(SlotText(slot), *number);
    } else {
      entry.View(SlotText(slot));
    }
    return;
  }
  // A write beyond the whole slots touches none of them, so a current copy
  // stays current; a swap file may fail to take the bytes, so its slot is
  // read again.
  const bool kept = ValidHandle(record.var) && Current(sys, copy, record.var, 0);
  const std::int32_t slot = word * kVariableSlotSize;
  wrapper::WriteXMem(sys, record.var, slot, LengthBytes(text.size()));
  wrapper::WriteXMem(sys, record.var, slot + kLengthBytes, text);
  if (!kept) return;
  copy.version = VersionOf(sys, record.var);
  if (word < copy.count) copy.values[static_cast<std::size_t>(word)].reset();
}

}  // namespace

void CachedValue::ReadNumber() const {
  number_ = services::Val(text_);
  has_number_ = true;
}

void CachedValue::ReadCanonical() const {
  const double value = number();
  canonical_ = std::isfinite(value) && services::NumberText(value) == text_ ? 1 : 0;
}

std::string GetValue(core::System& sys, std::int16_t word, int process) {
  const core::ProcessRecord& record = RecordOf(sys, process);
  if (const CachedValue* copied = CopiedValue(sys, record, CopiesOf(sys, process), word)) {
    return std::string(copied->text());
  }
  return UncopiedValue(sys, record, word);
}

void SetVariable(core::System& sys, std::int16_t word, int process, std::string_view text) {
  // Constants and system variables lie beyond every variable block.
  if (word < 0 || word > kLastVariableWord) return;
  WriteSlot(sys, RecordOf(sys, process), CopiesOf(sys, process), word, text, std::nullopt);
}

void LoadCodeWindow(core::System& sys, core::ProcessRecord& record, std::int32_t base) {
  const std::string bytes = wrapper::ReadXMem(sys, record.ks5, base, kWindowSize);
  const auto end = std::copy(bytes.begin(), bytes.end(), record.buffer.begin());
  std::fill(end, record.buffer.end(), '\0');
  record.curloc = base;
}

void JumpTo(core::System& sys, int process, std::int32_t target) {
  Step(sys, process, {}).JumpTo(target);
}

// --- Step ---------------------------------------------------------------------

Step::Step(core::System& sys, int process, std::span<const std::uint8_t> operands)
    : sys(sys), process(process), operands_(operands), copies_(CopiesOf(sys, process)) {}

std::string Step::Value(int n) const {
  if (!Has(n)) return {};
  const std::int16_t word = Word(n);
  if (const CachedValue* copied = CopiedValue(sys, record(), copies_, word)) {
    return std::string(copied->text());
  }
  return UncopiedValue(sys, record(), word);
}

OperandValue Step::Operand(int n) const {
  if (const CachedValue* copied = Copied(n)) return OperandValue(*copied);
  if (!Has(n)) return OperandValue(std::string());
  const std::int16_t word = Word(n);
  if (const CachedValue* copied = CopiedValue(sys, record(), copies_, word)) {
    return OperandValue(*copied);
  }
  return OperandValue(UncopiedValue(sys, record(), word));
}

std::string Step::UnquotedValue(int n) const {
  if (!Has(n)) return {};
  std::string value = Value(n);
  if (Word(n) >= kLastVariableWord && value.find('"') != std::string::npos) {
    return Unquote(value);
  }
  return value;
}

void Step::Store(int n, std::string_view text) const {
  if (!Has(n)) return;
  const std::int16_t word = Word(n);
  if (word < 0 || word > kLastVariableWord) return;
  WriteSlot(sys, record(), copies_, word, text, std::nullopt);
}

void Step::StoreNumber(int n, std::string_view text, double number) const {
  if (!Has(n)) return;
  const std::int16_t word = Word(n);
  if (word < 0 || word > kLastVariableWord) return;
  WriteSlot(sys, record(), copies_, word, text, number);
}

void Step::StoreIntegerThroughStore(int n, std::int32_t number) const {
  char digits[16];
  StoreNumber(n, std::string_view(digits, WriteDigits(digits, number)), number);
}

}  // namespace execute
