/*
 * Keeps blocks of bytes behind small handles, each block held in the extended-memory kit or in a
 * swap file under TEMP. A block's table record tells which, and its address field is a kit address
 * or a swap file number accordingly. Reads and writes pass the same handle check and then branch
 * on the kind, so callers need not know it. Allocating, freeing and writing raise the slot's
 * version counter; KitBlockBytes gives direct access without raising it, which is what
 * MarkXMemChanged is for.
 */
#include "wrapper/xmem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/system.h"
#include "hlvfs/store.h"

namespace wrapper {

namespace {

// Eight hex digits hold exactly 32 bits, so a swap file's number fits the record's address field.
constexpr std::size_t kSwapDigits = 8;

bool ValidHandle(std::int16_t handle) {
  return handle >= 0 && handle < core::kXMemSlots;
}

// The record behind a handle that names a live block of a known kind.
core::XMemRecord* LiveRecord(core::System& sys, std::int16_t handle) {
  if (!ValidHandle(handle)) return nullptr;
  core::XMemRecord& record = sys.xmem.table[static_cast<std::size_t>(handle)];
  if (record.used == 0) return nullptr;
  if (record.kind != core::kKitMemory && record.kind != core::kSwapFile) return nullptr;
  return &record;
}

// Indexes without a check, so the handle must already be known to be valid.
void Changed(core::System& sys, std::int16_t handle) {
  ++sys.xmem.versions[static_cast<std::size_t>(handle)];
}

void AllChanged(core::System& sys) {
  for (auto& version : sys.xmem.versions) ++version;
}

}  // namespace

// Number 6699 gives TEMP/00001A2B.SWP.
std::string SwapFileName(std::uint32_t number) {
  char digits[kSwapDigits + 1];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(number));
  return "TEMP/" + std::string(digits) + ".SWP";
}

// Takes the first free slot, tries the kit, and falls back to a swap file. The record is filled in
// only after the storage exists, so a failure leaves the slot free.
std::int16_t AllocXMem(core::System& sys, std::int32_t size) {
  auto& table = sys.xmem.table;
  const auto free_slot = std::find_if(table.begin(), table.end(),
                                      [](const core::XMemRecord& r) { return r.used == 0; });
  // As a result this value means no block. Check for it before calling FreeXMem, where the same
  // value frees the whole table.
  if (free_slot == table.end()) return core::kAllBlocks;
  const auto handle = static_cast<std::int16_t>(free_slot - table.begin());

  auto& kit = sys.xmem.kit;
  if (sys.state.PMode != 0 && size >= 0 &&
      static_cast<std::uint32_t>(size) <= kit.LargestFreeBlock()) {
    const std::uint32_t address = kit.Allocate(static_cast<std::uint32_t>(size));
    // Address 0 means the kit gave nothing, and the swap file is tried instead.
    if (address != 0) {
      *free_slot = core::XMemRecord{1, core::kKitMemory, size, address};
      Changed(sys, handle);
      return handle;
    }
  }

  // A swap file under a fresh random name, filled with zeros.
  std::string digits;
  do {
    digits = hlvfs::RandomHex(sys, static_cast<int>(kSwapDigits));
  } while (hlvfs::HostFileExists(sys, "TEMP/" + digits + ".SWP"));
  const auto number = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  // A disk that cannot take the file (full, or a size limit) is the caller's
  // to answer, as a table without a free record is: no block, no file left.
  const int failure = sys.files().Collect([&] {
    auto file = sys.files().Open(SwapFileName(number), services::OpenMode::kOutput);
    const std::string zeros(core::kMaxTransfer, '\0');
    // Writes full pieces and then the remainder: two and a half transfers take three writes. A
    // size of 0 leaves an empty file.
    for (std::int64_t left = size; left > 0; left -= core::kMaxTransfer) {
      file.Write(std::string_view(zeros).substr(
          0, static_cast<std::size_t>(std::min<std::int64_t>(left, core::kMaxTransfer))));
    }
  });
  // The removal has its own Collect, so a failure to delete does not replace the answer given to
  // the caller.
  if (failure != 0) {
    (void)sys.files().Collect([&] { sys.files().Kill(SwapFileName(number)); });
    return core::kAllBlocks;
  }
  *free_slot = core::XMemRecord{1, core::kSwapFile, size, number};
  Changed(sys, handle);
  return handle;
}

void FreeXMem(core::System& sys, std::int16_t handle) {
  if (handle == core::kNoBlock) return;
  if (handle == core::kAllBlocks) {
    for (int h = 0; h < core::kXMemSlots; ++h) FreeXMem(sys, static_cast<std::int16_t>(h));
    return;
  }
  if (!ValidHandle(handle)) return;
  core::XMemRecord& record = sys.xmem.table[static_cast<std::size_t>(handle)];
  // A slot not in use has no storage to release, but it is still reset and counted as changed.
  if (record.used != 0) {
    if (record.kind == core::kSwapFile) {
      // The inner braces close the emptied file before Kill removes it.
      const std::string name = SwapFileName(record.address);
      { auto emptied = sys.files().Open(name, services::OpenMode::kOutput); }
      sys.files().Kill(name);
    } else if (record.kind == core::kKitMemory && sys.state.PMode != 0) {
      sys.xmem.kit.Free(record.address);
    }
  }
  record = core::XMemRecord{};
  Changed(sys, handle);
}

std::string ReadXMem(core::System& sys, std::int16_t handle, std::int32_t offset,
                     std::int16_t length) {
  const core::XMemRecord* record = LiveRecord(sys, handle);
  if (!record) return {};
  // The sign of length is ignored. Widening first lets -32768 become 32768 without overflow.
  std::int32_t count = std::abs(std::int32_t{length});
  if (count > core::kMaxTransfer) return {};
  // A negative offset would reach before the block; it reads nothing.
  if (offset < 0 || offset > record->size) return {};
  // A read past the end is shortened: in a block of 100, offset 90 with length 20 gives 10 bytes.
  // An offset equal to the size gives none.
  if (std::int64_t{offset} + count > record->size) count = record->size - offset;
  if (count == 0) return {};
  if (record->kind == core::kSwapFile) {
    auto file = sys.files().Open(SwapFileName(record->address), services::OpenMode::kBinary);
    // File positions count from 1, block offsets from 0.
    file.Seek(std::int64_t{offset} + 1);
    return file.Read(static_cast<std::size_t>(count));
  }
  return sys.xmem.kit.CopyOut(record->address + static_cast<std::uint32_t>(offset),
                              static_cast<std::size_t>(count));
}

// Writes all of the text or nothing, unlike ReadXMem, which shortens: in a block of 100 at offset
// 90, 10 characters are stored but 20 are refused.
void WriteXMem(core::System& sys, std::int16_t handle, std::int32_t offset, std::string_view text) {
  const core::XMemRecord* record = LiveRecord(sys, handle);
  if (!record) return;
  if (text.empty() || text.size() > static_cast<std::size_t>(core::kMaxTransfer)) return;
  if (offset < 0 || std::int64_t{offset} + static_cast<std::int64_t>(text.size()) > record->size) {
    return;
  }
  // Raised only after the checks, so a refused write leaves the version alone.
  Changed(sys, handle);
  if (record->kind == core::kSwapFile) {
    auto file = sys.files().Open(SwapFileName(record->address), services::OpenMode::kBinary);
    file.Seek(std::int64_t{offset} + 1);
    file.Write(text);
    return;
  }
  sys.xmem.kit.CopyIn(record->address + static_cast<std::uint32_t>(offset), text);
}

// Gives a view of the block's own bytes, not a copy, so it must not outlive the block. Swap file
// blocks and empty blocks give an empty span.
std::span<char> KitBlockBytes(core::System& sys, std::int16_t handle) {
  const core::XMemRecord* record = LiveRecord(sys, handle);
  if (!record || record->kind != core::kKitMemory || record->size <= 0) return {};
  const auto size = static_cast<std::size_t>(record->size);
  char* bytes = sys.xmem.kit.Bytes(record->address, size);
  if (!bytes) return {};
  return {bytes, size};
}

void MarkXMemChanged(core::System& sys, std::int16_t handle) {
  if (ValidHandle(handle)) Changed(sys, handle);
}

std::int32_t LargestFreeXMem(const core::System& sys) {
  return static_cast<std::int32_t>(sys.xmem.kit.LargestFreeBlock());
}

std::int64_t FreeXMemBytes(const core::System& sys) {
  return sys.xmem.kit.FreeBytes();
}

// A negative machine size counts as 0. The caller must store the outcome in PMode, since AllocXMem
// looks there before using the kit.
int StartXMemKit(core::System& sys) {
  const auto kb = static_cast<std::uint32_t>(std::max(0, sys.host.machine.extended_kb));
  AllChanged(sys);
  return sys.xmem.kit.StartUp(kb * 1024u);
}

// Table records and PMode are left as they are, so blocks are to be freed before this call.
void ShutdownXMemKit(core::System& sys) {
  AllChanged(sys);
  sys.xmem.kit.ShutDown();
}

}  // namespace wrapper
