#include "wrapper/xmem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/system.h"
#include "hlvfs/store.h"

namespace wrapper {

namespace {

constexpr std::size_t kSwapDigits = 8;

std::uint32_t Footprint(std::size_t size) {
  const auto granules =
      std::max<std::size_t>(1, (size + XMemKit::kGranule - 1) / XMemKit::kGranule);
  return static_cast<std::uint32_t>(granules * XMemKit::kGranule);
}

// The block holding [address, address + count), or the end of the map.
template <typename Blocks>
auto Holding(Blocks& blocks, std::uint32_t address, std::size_t count) {
  auto it = blocks.upper_bound(address);
  if (it == blocks.begin()) return blocks.end();
  --it;
  const std::uint64_t end = std::uint64_t{address} + count;
  if (end > std::uint64_t{it->first} + it->second.size()) return blocks.end();
  return it;
}

bool ValidHandle(std::int16_t handle) {
  return handle >= 0 && handle < kXMemSlots;
}

// The record behind a handle that names a live block of a known kind.
XMemRecord* LiveRecord(core::System& sys, std::int16_t handle) {
  if (!ValidHandle(handle)) return nullptr;
  XMemRecord& record = sys.xmem.table[static_cast<std::size_t>(handle)];
  if (record.used == 0) return nullptr;
  if (record.kind != kKitMemory && record.kind != kSwapFile) return nullptr;
  return &record;
}

}  // namespace

XMemRecordBytes EncodeXMemRecord(const XMemRecord& record) {
  XMemRecordBytes bytes{};
  bytes[0] = record.used;
  bytes[1] = record.kind;
  const auto size = static_cast<std::uint32_t>(record.size);
  for (int i = 0; i < 4; ++i) {
    bytes[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    bytes[6 + i] = static_cast<std::uint8_t>(record.address >> (8 * i));
  }
  return bytes;
}

XMemRecord DecodeXMemRecord(const XMemRecordBytes& bytes) {
  XMemRecord record;
  record.used = bytes[0];
  record.kind = bytes[1];
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    size |= std::uint32_t{bytes[2 + i]} << (8 * i);
    record.address |= std::uint32_t{bytes[6 + i]} << (8 * i);
  }
  record.size = static_cast<std::int32_t>(size);
  return record;
}

static_assert(sizeof(XMemRecordBytes) == kXMemRecordSize);

// --- the kit ----------------------------------------------------------------

int XMemKit::StartUp(std::uint32_t capacity) {
  blocks_.clear();
  if (fail_status_ != 0) {
    started_ = false;
    capacity_ = 0;
    return fail_status_;
  }
  started_ = true;
  capacity_ = capacity - capacity % kGranule;
  return 0;
}

void XMemKit::ShutDown() {
  blocks_.clear();
  started_ = false;
  capacity_ = 0;
}

std::uint32_t XMemKit::FreeBytes() const {
  std::uint32_t used = 0;
  for (const auto& [address, bytes] : blocks_) used += Footprint(bytes.size());
  return capacity_ - used;
}

std::uint32_t XMemKit::LargestFreeBlock() const {
  std::uint32_t largest = 0;
  std::uint32_t cursor = kBase;
  for (const auto& [address, bytes] : blocks_) {
    largest = std::max(largest, address - cursor);
    cursor = address + Footprint(bytes.size());
  }
  return std::max(largest, kBase + capacity_ - cursor);
}

std::uint32_t XMemKit::Allocate(std::uint32_t size) {
  if (!started_) return 0;
  const std::uint32_t need = Footprint(size);
  // First fit: the lowest gap that holds the footprint.
  std::uint32_t cursor = kBase;
  for (const auto& [address, bytes] : blocks_) {
    if (address - cursor >= need) break;
    cursor = address + Footprint(bytes.size());
  }
  if (kBase + capacity_ - cursor < need) return 0;
  blocks_.emplace(cursor, std::vector<char>(size, '\0'));
  return cursor;
}

void XMemKit::Free(std::uint32_t address) {
  blocks_.erase(address);
}

std::string XMemKit::CopyOut(std::uint32_t address, std::size_t count) const {
  const auto it = Holding(blocks_, address, count);
  if (it == blocks_.end()) return std::string(count, '\0');
  const auto from = it->second.begin() + (address - it->first);
  return std::string(from, from + static_cast<std::ptrdiff_t>(count));
}

void XMemKit::CopyIn(std::uint32_t address, std::string_view bytes) {
  const auto it = Holding(blocks_, address, bytes.size());
  if (it == blocks_.end()) return;
  std::copy(bytes.begin(), bytes.end(), it->second.begin() + (address - it->first));
}

// --- the store --------------------------------------------------------------

std::string SwapFileName(std::uint32_t number) {
  char digits[kSwapDigits + 1];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(number));
  return "TEMP/" + std::string(digits) + ".SWP";
}

std::int16_t AllocXMem(core::System& sys, std::int32_t size) {
  auto& table = sys.xmem.table;
  const auto free_slot =
      std::find_if(table.begin(), table.end(), [](const XMemRecord& r) { return r.used == 0; });
  if (free_slot == table.end()) return kAllBlocks;
  const auto handle = static_cast<std::int16_t>(free_slot - table.begin());

  auto& kit = sys.xmem.kit;
  if (sys.state.PMode != 0 && size >= 0 &&
      static_cast<std::uint32_t>(size) <= kit.LargestFreeBlock()) {
    const std::uint32_t address = kit.Allocate(static_cast<std::uint32_t>(size));
    if (address != 0) {
      *free_slot = XMemRecord{1, kKitMemory, size, address};
      return handle;
    }
  }

  // A swap file under a fresh random name, filled with zeros.
  std::string digits;
  do {
    digits = hlvfs::RandomHex(sys, static_cast<int>(kSwapDigits));
  } while (hlvfs::HostFileExists(sys, "TEMP/" + digits + ".SWP"));
  const auto number = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  {
    auto file = sys.files().Open(SwapFileName(number), services::OpenMode::kOutput);
    const std::string zeros(kMaxTransfer, '\0');
    for (std::int64_t left = size; left > 0; left -= kMaxTransfer) {
      file.Write(std::string_view(zeros).substr(
          0, static_cast<std::size_t>(std::min<std::int64_t>(left, kMaxTransfer))));
    }
  }
  *free_slot = XMemRecord{1, kSwapFile, size, number};
  return handle;
}

void FreeXMem(core::System& sys, std::int16_t handle) {
  if (handle == kNoBlock) return;
  if (handle == kAllBlocks) {
    for (int h = 0; h < kXMemSlots; ++h) FreeXMem(sys, static_cast<std::int16_t>(h));
    return;
  }
  if (!ValidHandle(handle)) return;
  XMemRecord& record = sys.xmem.table[static_cast<std::size_t>(handle)];
  if (record.used != 0) {
    if (record.kind == kSwapFile) {
      const std::string name = SwapFileName(record.address);
      { auto emptied = sys.files().Open(name, services::OpenMode::kOutput); }
      sys.files().Kill(name);
    } else if (record.kind == kKitMemory && sys.state.PMode != 0) {
      sys.xmem.kit.Free(record.address);
    }
  }
  record = XMemRecord{};
}

std::string ReadXMem(core::System& sys, std::int16_t handle, std::int32_t offset,
                     std::int16_t length) {
  const XMemRecord* record = LiveRecord(sys, handle);
  if (!record) return {};
  std::int32_t count = std::abs(std::int32_t{length});
  if (count > kMaxTransfer) return {};
  // A negative offset would reach before the block; it reads nothing.
  if (offset < 0 || offset > record->size) return {};
  if (std::int64_t{offset} + count > record->size) count = record->size - offset;
  if (count == 0) return {};
  if (record->kind == kSwapFile) {
    auto file = sys.files().Open(SwapFileName(record->address), services::OpenMode::kBinary);
    file.Seek(std::int64_t{offset} + 1);
    return file.Read(static_cast<std::size_t>(count));
  }
  return sys.xmem.kit.CopyOut(record->address + static_cast<std::uint32_t>(offset),
                              static_cast<std::size_t>(count));
}

void WriteXMem(core::System& sys, std::int16_t handle, std::int32_t offset, std::string_view text) {
  const XMemRecord* record = LiveRecord(sys, handle);
  if (!record) return;
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxTransfer)) return;
  if (offset < 0 || std::int64_t{offset} + static_cast<std::int64_t>(text.size()) > record->size) {
    return;
  }
  if (record->kind == kSwapFile) {
    auto file = sys.files().Open(SwapFileName(record->address), services::OpenMode::kBinary);
    file.Seek(std::int64_t{offset} + 1);
    file.Write(text);
    return;
  }
  sys.xmem.kit.CopyIn(record->address + static_cast<std::uint32_t>(offset), text);
}

std::int32_t LargestFreeXMem(const core::System& sys) {
  return static_cast<std::int32_t>(sys.xmem.kit.LargestFreeBlock());
}

std::int64_t FreeXMemBytes(const core::System& sys) {
  return sys.xmem.kit.FreeBytes();
}

int StartXMemKit(core::System& sys) {
  const auto kb = static_cast<std::uint32_t>(std::max(0, sys.host.machine.extended_kb));
  return sys.xmem.kit.StartUp(kb * 1024u);
}

void ShutdownXMemKit(core::System& sys) {
  sys.xmem.kit.ShutDown();
}

}  // namespace wrapper
