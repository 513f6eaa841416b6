/*
 * Lays a handle record out in ten bytes and back, field by field, because the struct itself may
 * hold padding before its 32-bit fields. Used is byte 0, kind byte 1, size bytes 2 to 5 and
 * address bytes 6 to 9.
 */
#include "core/xmem_table.h"

#include "services/bytes.h"

namespace core {

namespace {

// Where the two 32-bit fields stand, after the used and kind bytes.
constexpr std::size_t kSizeAt = 2;
constexpr std::size_t kAddressAt = 6;

}  // namespace

XMemRecordBytes EncodeXMemRecord(const XMemRecord& record) {
  XMemRecordBytes bytes{};
  bytes[0] = record.used;
  bytes[1] = record.kind;
  services::le::PutU32(bytes.data() + kSizeAt, static_cast<std::uint32_t>(record.size));
  services::le::PutU32(bytes.data() + kAddressAt, record.address);
  return bytes;
}

XMemRecord DecodeXMemRecord(const XMemRecordBytes& bytes) {
  XMemRecord record;
  record.used = bytes[0];
  record.kind = bytes[1];
  // Size is stored as its unsigned bit pattern; this cast brings the sign back.
  record.size = static_cast<std::int32_t>(services::le::U32(bytes.data() + kSizeAt));
  record.address = services::le::U32(bytes.data() + kAddressAt);
  return record;
}

static_assert(sizeof(XMemRecordBytes) == kXMemRecordSize);

}  // namespace core
