// Operands and the code window: the variable block, the constant pool, the
// system variables and the 512 code bytes a program reads its commands from.

#include <algorithm>
#include <cmath>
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

// The copy of a block, begun anew when it is of another block, or the block
// has changed since, or (constants) the pool starts elsewhere.
BlockCopy& FreshCopy(core::System& sys, BlockCopy& copy, std::int16_t handle, std::int32_t origin) {
  const std::uint32_t version = sys.xmem.versions[static_cast<std::size_t>(handle)];
  if (copy.handle != handle || copy.version != version || copy.origin != origin) {
    copy.handle = handle;
    copy.version = version;
    copy.origin = origin;
    copy.values.clear();
  }
  return copy;
}

std::optional<CachedValue>& Entry(BlockCopy& copy, std::size_t index) {
  if (copy.values.size() <= index) copy.values.resize(index + 1);
  return copy.values[index];
}

// The number of whole variable slots in the program's variable block: words
// below it are kept in the copy, the others read through the store each time.
std::int32_t WholeSlots(const core::System& sys, const core::ProcessRecord& record) {
  if (!ValidHandle(record.var)) return 0;
  const core::XMemRecord& block = sys.xmem.table[static_cast<std::size_t>(record.var)];
  return block.used != 0 && block.size > 0 ? block.size / kVariableSlotSize : 0;
}

ProgramCopies& CopiesOf(core::System& sys, int process) {
  return MachineOf(sys).programs[static_cast<std::size_t>(process - 1)];
}

// The program's copy of the value a word selects; null for a system
// variable, a negative word and a variable beyond the whole slots.
const CachedValue* CopiedValue(core::System& sys, std::int16_t word, int process) {
  const core::ProcessRecord& record = RecordOf(sys, process);
  if (word < 0) return nullptr;
  if (word <= kLastVariableWord) {
    if (word >= WholeSlots(sys, record)) return nullptr;
    BlockCopy& copy = FreshCopy(sys, CopiesOf(sys, process).variables, record.var, 0);
    auto& entry = Entry(copy, static_cast<std::size_t>(word));
    if (!entry) entry.emplace(VariableValue(sys, record, word));
    return &*entry;
  }
  if (word <= kLastConstantWord) {
    if (!ValidHandle(record.ks5)) return nullptr;
    BlockCopy& copy = FreshCopy(sys, CopiesOf(sys, process).constants, record.ks5, record.lenght);
    const int k = word - kLastVariableWord;
    auto& entry = Entry(copy, static_cast<std::size_t>(k));
    if (!entry) entry.emplace(ConstantValue(sys, record, k));
    return &*entry;
  }
  return nullptr;
}

std::string UncopiedValue(core::System& sys, std::int16_t word, int process) {
  if (word < 0) return {};
  if (word <= kLastVariableWord) return VariableValue(sys, RecordOf(sys, process), word);
  if (word <= kLastConstantWord) {
    return ConstantValue(sys, RecordOf(sys, process), word - kLastVariableWord);
  }
  return SystemValue(sys, word - kLastConstantWord);
}

// Writes the text of stored into the slot and keeps the copy in step: a copy
// that was current before the write stays current, holding stored.
void WriteSlot(core::System& sys, std::int16_t word, int process, CachedValue stored) {
  const std::string_view text = stored.text();
  const core::ProcessRecord& record = RecordOf(sys, process);
  const std::int32_t slot = word * kVariableSlotSize;
  BlockCopy& copy = CopiesOf(sys, process).variables;
  const bool kept = word < WholeSlots(sys, record) && copy.handle == record.var &&
                    copy.version == sys.xmem.versions[static_cast<std::size_t>(record.var)];
  wrapper::WriteXMem(sys, record.var, slot, LengthBytes(text.size()));
  wrapper::WriteXMem(sys, record.var, slot + kLengthBytes, text);
  if (!kept) return;
  copy.version = sys.xmem.versions[static_cast<std::size_t>(record.var)];
  // A text longer than a slot leaves only its length behind, and a swap file
  // may fail to take the bytes: those slots are read again.
  const bool exact = text.size() <= kMaxValueLength &&
                     sys.xmem.table[static_cast<std::size_t>(record.var)].kind == core::kKitMemory;
  auto& entry = Entry(copy, static_cast<std::size_t>(word));
  if (exact) {
    entry = std::move(stored);
  } else {
    entry.reset();
  }
}

}  // namespace

double CachedValue::number() const {
  if (!number_) number_ = services::Val(text_);
  return *number_;
}

bool CachedValue::canonical() const {
  if (canonical_ < 0) {
    const double value = number();
    canonical_ = std::isfinite(value) && services::NumberText(value) == text_ ? 1 : 0;
  }
  return canonical_ == 1;
}

std::string GetValue(core::System& sys, std::int16_t word, int process) {
  if (const CachedValue* copied = CopiedValue(sys, word, process)) return copied->text();
  return UncopiedValue(sys, word, process);
}

void SetVariable(core::System& sys, std::int16_t word, int process, std::string_view text) {
  // Constants and system variables lie beyond every variable block.
  if (word < 0 || word > kLastVariableWord) return;
  WriteSlot(sys, word, process, CachedValue(std::string(text)));
}

void LoadCodeWindow(core::System& sys, core::ProcessRecord& record, std::int32_t base) {
  const std::string bytes = wrapper::ReadXMem(sys, record.ks5, base, kWindowSize);
  const auto end = std::copy(bytes.begin(), bytes.end(), record.buffer.begin());
  std::fill(end, record.buffer.end(), '\0');
  record.curloc = base;
}

void JumpTo(core::System& sys, int process, std::int32_t target) {
  core::ProcessRecord& record = RecordOf(sys, process);
  // Floor division keeps the index within the window for any target; for the
  // offsets a compiler writes (never negative) it is plain div and mod.
  std::int32_t base = target / kWindowSize * kWindowSize;
  if (base > target) base -= kWindowSize;
  if (base != record.curloc) LoadCodeWindow(sys, record, base);
  record.BufferLoc = static_cast<std::int16_t>(target - base + 1);
}

// --- Step ---------------------------------------------------------------------

std::int16_t Step::Word(int n) const {
  const std::size_t at = 2 * static_cast<std::size_t>(n - 1);
  return static_cast<std::int16_t>(services::le::U16(operands_.data() + at));
}

std::string Step::Value(int n) const {
  if (!Has(n)) return {};
  return GetValue(sys, Word(n), process);
}

OperandValue Step::Operand(int n) const {
  if (!Has(n)) return OperandValue(std::string());
  if (const CachedValue* copied = CopiedValue(sys, Word(n), process)) return OperandValue(*copied);
  return OperandValue(UncopiedValue(sys, Word(n), process));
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
  if (Has(n)) SetVariable(sys, Word(n), process, text);
}

void Step::StoreNumber(int n, std::string text, double number) const {
  if (!Has(n)) return;
  const std::int16_t word = Word(n);
  if (word < 0 || word > kLastVariableWord) return;
  WriteSlot(sys, word, process, CachedValue(std::move(text), number));
}

std::optional<std::int32_t> Step::Target(int n) const {
  if (!Has(n + 1)) return std::nullopt;
  const auto low = static_cast<std::uint16_t>(Word(n));
  const auto high = static_cast<std::uint16_t>(Word(n + 1));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) |
                                   static_cast<std::uint32_t>(high) << 16);
}

}  // namespace execute
