#pragma once

// The extended-memory handle table and the kit behind it: state of the run
// that the script machine, the loader and the shutdown share.

#include <array>
#include <cstddef>
#include <cstdint>

#include "services/xmem_kit.h"

namespace core {

constexpr int kXMemSlots = 2049;
// Handle values with a meaning of their own.
constexpr std::int16_t kAllBlocks = -1;       // only for freeing; also "table full"
inline constexpr std::int16_t kNoBlock = -2;  // no block: every operation on it does nothing
// The most bytes one read or write moves: what a text buffer carries.
constexpr std::int32_t kMaxTransfer = 8192;

// Where a block lives.
enum XMemKind : std::uint8_t {
  kKitMemory = 0,  // extended memory handed out by the kit
  kSwapFile = 1,   // a zero-filled host file TEMP/NNNNNNNN.SWP
};

// One record of the handle table, ten bytes when laid out.
struct XMemRecord {
  std::uint8_t used = 0;  // 1 in use, 0 free
  std::uint8_t kind = kKitMemory;
  std::int32_t size = 0;
  // Kit memory: the block's linear address. Swap file: its 8 hexadecimal
  // digits read as a number.
  std::uint32_t address = 0;
  bool operator==(const XMemRecord&) const = default;
};

constexpr std::size_t kXMemRecordSize = 10;
using XMemRecordBytes = std::array<std::uint8_t, kXMemRecordSize>;
[[nodiscard]] XMemRecordBytes EncodeXMemRecord(const XMemRecord& record);
[[nodiscard]] XMemRecord DecodeXMemRecord(const XMemRecordBytes& bytes);

using XMemTable = std::array<XMemRecord, kXMemSlots>;

// The extended-memory store: the handle table and the kit behind it.
struct XMemStore {
  XMemTable table{};
  services::XMemKit kit;
  // Grows on every change of a handle's block (made, written, released, the
  // kit started or shut down), so that a reader keeping a copy of its bytes
  // can tell whether the copy is still what the block holds.
  std::array<std::uint32_t, kXMemSlots> versions{};
};

}  // namespace core
