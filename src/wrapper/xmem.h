#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class System;
}

namespace wrapper {

constexpr int kXMemSlots = 2049;
// Handle values with a meaning of their own.
constexpr std::int16_t kAllBlocks = -1;  // only for freeing; also "table full"
constexpr std::int16_t kNoBlock = -2;    // every operation on it does nothing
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

// The protected-mode memory kit, in process: a block allocator over linear
// addresses from 1 MB up, whose capacity is the machine's extended memory.
// New blocks read as zero bytes.
class XMemKit {
 public:
  // Linear address of the first byte of extended memory.
  static constexpr std::uint32_t kBase = 0x100000;
  // The kit hands memory out in paragraphs.
  static constexpr std::uint32_t kGranule = 16;

  // Starts the kit with the given capacity in bytes: 0 on success, else the
  // error number (then nothing can be allocated).
  [[nodiscard]] int StartUp(std::uint32_t capacity);
  // Makes the next start-up fail with this error number (tests, and hosts
  // that must run without the kit).
  void FailStartUp(int status) { fail_status_ = status; }
  void ShutDown();
  bool started() const { return started_; }

  [[nodiscard]] std::uint32_t FreeBytes() const;
  // The size of the largest block that can still be allocated.
  [[nodiscard]] std::uint32_t LargestFreeBlock() const;
  // The linear address of a new zero-filled block, or 0 when it does not fit.
  [[nodiscard]] std::uint32_t Allocate(std::uint32_t size);
  // Gives back the block starting at the address; other addresses are ignored.
  void Free(std::uint32_t address);
  // Copies bytes out of and into a block. A range that does not lie inside
  // one block reads as zero bytes and is not written.
  [[nodiscard]] std::string CopyOut(std::uint32_t address, std::size_t count) const;
  void CopyIn(std::uint32_t address, std::string_view bytes);

  std::size_t block_count() const { return blocks_.size(); }

 private:
  bool started_ = false;
  int fail_status_ = 0;
  std::uint32_t capacity_ = 0;
  // Start address -> the block's bytes; the footprint is its size rounded up
  // to whole granules (at least one).
  std::map<std::uint32_t, std::vector<char>> blocks_;
};

// The extended-memory store: the handle table and the kit behind it.
struct XMemStore {
  XMemTable table{};
  XMemKit kit;
};

// The host file of a swap block: "TEMP/" + 8 upper-case digits + ".SWP".
[[nodiscard]] std::string SwapFileName(std::uint32_t number);

// A new block of size bytes: kit memory while PMode is set and it fits, else
// a swap file. The handle, or -1 when every record is in use.
[[nodiscard]] std::int16_t AllocXMem(core::System& sys, std::int32_t size);
// Releases a block; -1 releases every block, -2 nothing.
void FreeXMem(core::System& sys, std::int16_t handle);
// Up to 8192 bytes from a block (a negative length counts as its absolute
// value); short at the block's end, empty past it.
[[nodiscard]] std::string ReadXMem(core::System& sys, std::int16_t handle, std::int32_t offset,
                                   std::int16_t length);
// Writes 1 to 8192 bytes into a block, all of them or, when they would not
// fit, none.
void WriteXMem(core::System& sys, std::int16_t handle, std::int32_t offset, std::string_view text);
// The kit's largest free block in bytes (0 while the kit is not running).
[[nodiscard]] std::int32_t LargestFreeXMem(const core::System& sys);
// The kit's free memory in bytes (0 while the kit is not running).
[[nodiscard]] std::int64_t FreeXMemBytes(const core::System& sys);

// Starts the kit over the machine's extended memory; 0 or the error number.
[[nodiscard]] int StartXMemKit(core::System& sys);
void ShutdownXMemKit(core::System& sys);

}  // namespace wrapper
