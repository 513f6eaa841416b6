/*
 * Hands out, frees and copies blocks of simulated extended memory, kept in a map from start
 * address to bytes. There is no free list: gaps are worked out from the address order of the map,
 * with Footprint giving the space a block takes up. CopyOut, CopyIn and Bytes find their block
 * through Holding. StartUp has to succeed before Allocate gives out anything.
 */
#include "services/xmem_kit.h"

#include <algorithm>

namespace services {

namespace {

// 17 bytes take 32, and 0 bytes still take 16, so two empty blocks never share an address.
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
  // Summed in 64 bits so that a range near the top does not wrap at 4 GiB. The limit is the
  // block's size, not its footprint: a 20-byte block refuses a 21st byte.
  const std::uint64_t end = std::uint64_t{address} + count;
  if (end > std::uint64_t{it->first} + it->second.size()) return blocks.end();
  return it;
}

}  // namespace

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
    // With a 20-byte block at 0x100000 and the next at 0x100040, the cursor moves to 0x100020, and
    // the 32-byte gap there takes a request for 30.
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

char* XMemKit::Bytes(std::uint32_t address, std::size_t count) {
  const auto it = Holding(blocks_, address, count);
  if (it == blocks_.end()) return nullptr;
  return it->second.data() + (address - it->first);
}

}  // namespace services
