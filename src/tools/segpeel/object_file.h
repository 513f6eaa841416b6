#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/common/code_output.h"

namespace segpeel {

// Every object record starts with its type and the length of what follows,
// the trailing checksum byte included.
struct RecordHeader {
  std::uint8_t type = 0;
  std::uint16_t length = 0;
};
inline constexpr std::size_t kRecordHeaderSize = 3;
static_assert(sizeof(std::uint8_t) + sizeof(std::uint16_t) == kRecordHeaderSize);

[[nodiscard]] RecordHeader DecodeRecordHeader(
    std::span<const std::uint8_t, kRecordHeaderSize> bytes);
void EncodeRecordHeader(const RecordHeader& header,
                        std::span<std::uint8_t, kRecordHeaderSize> bytes);

// The head of an iterated data record in the one shape read: one repeated
// block holding one leaf block of `content_length` bytes.
struct IteratedDataHead {
  std::uint8_t segment_index = 0;
  std::uint16_t offset = 0;
  std::uint16_t repeat_count = 0;
  std::uint16_t block_count = 0;         // read, not used
  std::uint16_t inner_repeat_count = 0;  // read, not used
  std::uint16_t inner_block_count = 0;   // read, not used
  std::uint8_t content_length = 0;
};
inline constexpr std::size_t kIteratedDataHeadSize = 12;
static_assert(2 * sizeof(std::uint8_t) + 5 * sizeof(std::uint16_t) == kIteratedDataHeadSize);

[[nodiscard]] IteratedDataHead DecodeIteratedDataHead(
    std::span<const std::uint8_t, kIteratedDataHeadSize> bytes);
void EncodeIteratedDataHead(const IteratedDataHead& head,
                            std::span<std::uint8_t, kIteratedDataHeadSize> bytes);

// A 16-bit segment holds offsets 0 to 65535.
inline constexpr std::size_t kSegmentLimit = 0x10000;

struct PublicSymbol {
  std::string name;
  std::uint16_t offset = 0;
};

enum class ReadFault {
  kNone,
  kMultipleSegments,  // a record names a segment other than the first
  kTruncatedRecord,   // a record runs past the end of the file
  kShortRecord,       // a record's fields run past its own length
  kSegmentTooLarge,   // data beyond offset 65535
  kWideRecord,        // 32-bit data or public names, which a 16-bit segment cannot use
};

struct ObjectContents {
  ReadFault fault = ReadFault::kNone;
  std::size_t fault_position = 0;  // file position of the record at fault
  tools::Bytes segment;            // offsets 0 to the highest written
  std::vector<PublicSymbol> symbols;
};

// Walks the records up to the end of the file, a type 0 or the module end,
// rebuilding the segment from its data records and collecting every public
// name. Checksums are not verified.
[[nodiscard]] ObjectContents ReadObjectFile(std::span<const std::uint8_t> file);

// Orders the symbols by offset, equal offsets keeping their order in the file.
void SortSymbols(std::vector<PublicSymbol>& symbols);

}  // namespace segpeel
