#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace services {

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
  // The bytes of [address, address + count) where one block holds them all,
  // for a reader that goes through them many times; null otherwise. The
  // pointer lasts until the block is given back or the kit shuts down.
  [[nodiscard]] char* Bytes(std::uint32_t address, std::size_t count);

  std::size_t block_count() const { return blocks_.size(); }

 private:
  bool started_ = false;
  int fail_status_ = 0;
  std::uint32_t capacity_ = 0;
  // Start address -> the block's bytes; the footprint is its size rounded up
  // to whole granules (at least one).
  std::map<std::uint32_t, std::vector<char>> blocks_;
};

}  // namespace services
