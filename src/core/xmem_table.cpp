#include "core/xmem_table.h"

namespace core {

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

}  // namespace core
