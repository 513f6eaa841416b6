#include "tools/segpeel/object_file.h"

#include <algorithm>
#include <optional>

#include "services/bytes.h"

namespace segpeel {

namespace {

enum class RecordKind { kEnd, kPublicNames, kEnumeratedData, kIteratedData, kWide, kSkipped };

struct RecordTypeEntry {
  std::uint8_t type;
  RecordKind kind;
};
// Intel Object Module Format record types. The 32-bit forms (odd numbers)
// carry data or names this 16-bit reader would otherwise drop unseen.
constexpr std::array<RecordTypeEntry, 8> kRecordTypes{{
    {0x00, RecordKind::kEnd},
    {0x8A, RecordKind::kEnd},          // MODEND
    {0x90, RecordKind::kPublicNames},  // PUBDEF
    {0x91, RecordKind::kWide},
    {0xA0, RecordKind::kEnumeratedData},  // LEDATA
    {0xA1, RecordKind::kWide},
    {0xA2, RecordKind::kIteratedData},  // LIDATA
    {0xA3, RecordKind::kWide},
}};

// The only segment an object of this tool may have.
constexpr std::uint8_t kFirstSegment = 1;

RecordKind KindOf(std::uint8_t type) {
  for (const RecordTypeEntry& entry : kRecordTypes) {
    if (entry.type == type) return entry.kind;
  }
  return RecordKind::kSkipped;
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return services::le::U16(bytes.data() + at);
}

void PutWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  services::le::PutU16(bytes.data() + at, value);
}

// Reads fields from a record's contents (checksum excluded), refusing to
// step past them.
class ContentReader {
 public:
  explicit ContentReader(std::span<const std::uint8_t> contents) : contents_(contents) {}

  bool AtEnd() const { return at_ == contents_.size(); }
  std::size_t Left() const { return contents_.size() - at_; }

  std::optional<std::uint8_t> Byte() {
    if (Left() < 1) return std::nullopt;
    return contents_[at_++];
  }
  std::optional<std::uint16_t> Word16() {
    if (Left() < 2) return std::nullopt;
    const std::uint16_t value = Word(contents_, at_);
    at_ += 2;
    return value;
  }
  std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
    if (Left() < count) return std::nullopt;
    const auto taken = contents_.subspan(at_, count);
    at_ += count;
    return taken;
  }

 private:
  std::span<const std::uint8_t> contents_;
  std::size_t at_ = 0;
};

class SegmentBuilder {
 public:
  SegmentBuilder() : image_(kSegmentLimit, 0) {}

  // False when the bytes would reach past the last offset of the segment.
  [[nodiscard]] bool Store(std::size_t offset, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return true;
    if (offset + bytes.size() > kSegmentLimit) return false;
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
    highest_ = std::max(highest_, offset + bytes.size() - 1);
    return true;
  }

  // The bytes count times one after another from offset, or false (nothing
  // stored) when the copies would reach past the last offset. The first copy
  // is stored, then what is stored is copied onto its own end, so that the
  // work grows with the bytes stored rather than with the copies.
  [[nodiscard]] bool StoreRepeated(std::size_t offset, std::span<const std::uint8_t> bytes,
                                   std::size_t count) {
    const std::size_t total = bytes.size() * count;
    if (total == 0) return true;
    if (offset + total > kSegmentLimit) return false;
    const auto start = image_.begin() + static_cast<std::ptrdiff_t>(offset);
    std::copy(bytes.begin(), bytes.end(), start);
    for (std::size_t done = bytes.size(); done < total;) {
      const std::size_t step = std::min(done, total - done);
      std::copy(start, start + static_cast<std::ptrdiff_t>(step),
                start + static_cast<std::ptrdiff_t>(done));
      done += step;
    }
    highest_ = std::max(highest_, offset + total - 1);
    return true;
  }

  tools::Bytes Finish() && {
    image_.resize(highest_ + 1);
    return std::move(image_);
  }

 private:
  tools::Bytes image_;
  std::size_t highest_ = 0;  // so an object without data still gives one byte
};

ReadFault ReadPublicNames(ContentReader reader, std::vector<PublicSymbol>& symbols) {
  const auto group_index = reader.Byte();
  const auto segment_index = reader.Byte();
  if (!group_index || !segment_index) return ReadFault::kShortRecord;
  if (*segment_index != kFirstSegment) return ReadFault::kMultipleSegments;
  // Assemblers pack many names into one record; each is length, name,
  // offset and type index.
  while (!reader.AtEnd()) {
    const std::uint8_t name_length = *reader.Byte();  // not at the end, so present
    const auto name = reader.Take(name_length);
    if (!name) return ReadFault::kShortRecord;
    const auto offset = reader.Word16();
    const auto type_index = reader.Byte();
    if (!offset || !type_index) return ReadFault::kShortRecord;
    symbols.push_back({std::string(name->begin(), name->end()), *offset});
  }
  return ReadFault::kNone;
}

ReadFault ReadEnumeratedData(ContentReader reader, SegmentBuilder& segment) {
  const auto segment_index = reader.Byte();
  const auto offset = reader.Word16();
  if (!segment_index || !offset) return ReadFault::kShortRecord;
  if (*segment_index != kFirstSegment) return ReadFault::kMultipleSegments;
  const auto data = reader.Take(reader.Left());
  return segment.Store(*offset, *data) ? ReadFault::kNone : ReadFault::kSegmentTooLarge;
}

ReadFault ReadIteratedData(ContentReader reader, SegmentBuilder& segment) {
  const auto head_bytes = reader.Take(kIteratedDataHeadSize);
  if (!head_bytes) return ReadFault::kShortRecord;
  const IteratedDataHead head = DecodeIteratedDataHead(head_bytes->first<kIteratedDataHeadSize>());
  if (head.segment_index != kFirstSegment) return ReadFault::kMultipleSegments;
  const auto content = reader.Take(head.content_length);
  if (!content) return ReadFault::kShortRecord;
  // Copies that pass the segment's end are refused before any is made: a
  // crafted object cannot make the work grow with its repeat counts.
  return segment.StoreRepeated(head.offset, *content, head.repeat_count)
             ? ReadFault::kNone
             : ReadFault::kSegmentTooLarge;
}

}  // namespace

RecordHeader DecodeRecordHeader(std::span<const std::uint8_t, kRecordHeaderSize> bytes) {
  return {bytes[0], Word(bytes, 1)};
}

void EncodeRecordHeader(const RecordHeader& header,
                        std::span<std::uint8_t, kRecordHeaderSize> bytes) {
  bytes[0] = header.type;
  PutWord(bytes, 1, header.length);
}

IteratedDataHead DecodeIteratedDataHead(
    std::span<const std::uint8_t, kIteratedDataHeadSize> bytes) {
  IteratedDataHead head;
  head.segment_index = bytes[0];
  head.offset = Word(bytes, 1);
  head.repeat_count = Word(bytes, 3);
  head.block_count = Word(bytes, 5);
  head.inner_repeat_count = Word(bytes, 7);
  head.inner_block_count = Word(bytes, 9);
  head.content_length = bytes[11];
  return head;
}

void EncodeIteratedDataHead(const IteratedDataHead& head,
                            std::span<std::uint8_t, kIteratedDataHeadSize> bytes) {
  bytes[0] = head.segment_index;
  PutWord(bytes, 1, head.offset);
  PutWord(bytes, 3, head.repeat_count);
  PutWord(bytes, 5, head.block_count);
  PutWord(bytes, 7, head.inner_repeat_count);
  PutWord(bytes, 9, head.inner_block_count);
  bytes[11] = head.content_length;
}

ObjectContents ReadObjectFile(std::span<const std::uint8_t> file) {
  ObjectContents contents;
  SegmentBuilder segment;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t record_start = at;
    const RecordKind kind = KindOf(file[at]);
    if (kind == RecordKind::kEnd) break;
    ReadFault fault = ReadFault::kNone;
    if (file.size() - at < kRecordHeaderSize) {
      fault = ReadFault::kTruncatedRecord;
    } else {
      const RecordHeader header = DecodeRecordHeader(file.subspan(at).first<kRecordHeaderSize>());
      const std::size_t body = at + kRecordHeaderSize;
      if (file.size() - body < header.length) {
        fault = ReadFault::kTruncatedRecord;
      } else {
        // The last byte of a record is its checksum.
        const ContentReader reader(file.subspan(body, header.length == 0 ? 0 : header.length - 1u));
        switch (kind) {
          case RecordKind::kPublicNames:
            fault = ReadPublicNames(reader, contents.symbols);
            break;
          case RecordKind::kEnumeratedData:
            fault = ReadEnumeratedData(reader, segment);
            break;
          case RecordKind::kIteratedData:
            fault = ReadIteratedData(reader, segment);
            break;
          case RecordKind::kWide:
            fault = ReadFault::kWideRecord;
            break;
          case RecordKind::kEnd:
          case RecordKind::kSkipped:
            break;
        }
        at = body + header.length;
      }
    }
    if (fault != ReadFault::kNone) {
      contents.fault = fault;
      contents.fault_position = record_start;
      return contents;
    }
  }
  contents.segment = std::move(segment).Finish();
  return contents;
}

void SortSymbols(std::vector<PublicSymbol>& symbols) {
  std::stable_sort(
      symbols.begin(), symbols.end(),
      [](const PublicSymbol& a, const PublicSymbol& b) { return a.offset < b.offset; });
}

}  // namespace segpeel
