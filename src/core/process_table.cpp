/*
 * Lays a process record out as bytes and back, and works the key queue inside it. One field list,
 * VisitFields, drives both directions: Reader and Writer carry a running position, so the order of
 * the visits alone decides where a field lands. The queue functions change KeyBuffer only and
 * leave the count in GotKey to their callers.
 */
#include "core/process_table.h"

#include <algorithm>
#include <type_traits>

namespace core {

namespace {

// The fields in their stored order, told once for both directions.
template <class Record, class Visitor>
void VisitFields(Record& r, Visitor&& visit) {
  // Adding, dropping or moving a line here shifts the stored place of the fields after it: origin
  // takes bytes 0 to 7, ks5 8 and 9, var 10 and 11.
  visit(r.origin);
  visit(r.ks5);
  visit(r.var);
  visit(r.jmp);
  visit(r.curloc);
  visit(r.parent);
  visit(r.lenght);
  visit(r.jumpoffs);
  visit(r.numvars);
  visit(r.numjmps);
  visit(r.gfxpage1);
  visit(r.gfxpage2);
  visit(r.gfxpage3);
  visit(r.DummyMem);
  visit(r.xRes);
  visit(r.yRes);
  visit(r.cBPP);
  visit(r.GotKey);
  visit(r.KeyBuffer);
  visit(r.KeyboardOn);
  visit(r.CommandLine);
  visit(r.buffer);
  visit(r.BufferLoc);
}

// Tells character arrays, which are copied byte for byte, from integers, which need a byte order.
template <class T>
constexpr bool kIsByteArray = false;
template <std::size_t N>
constexpr bool kIsByteArray<std::array<char, N>> = true;

struct Reader {
  std::span<const std::uint8_t, kProcessRecordSize> bytes;
  std::size_t at = 0;

  template <class T>
  void operator()(T& field) {
    if constexpr (kIsByteArray<T>) {
      std::transform(bytes.begin() + at, bytes.begin() + at + field.size(), field.begin(),
                     [](std::uint8_t b) { return static_cast<char>(b); });
      at += field.size();
    } else {
      std::make_unsigned_t<T> value = 0;
      for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Lowest byte first, gathered unsigned so that the sign comes only from the final cast:
        // bytes 00 80 give 0x8000, which becomes -32768, the value of kNoParent.
        value |= static_cast<std::make_unsigned_t<T>>(bytes[at + i]) << (8 * i);
      }
      field = static_cast<T>(value);
      at += sizeof(T);
    }
  }
};

struct Writer {
  std::span<std::uint8_t, kProcessRecordSize> bytes;
  std::size_t at = 0;

  template <class T>
  void operator()(const T& field) {
    if constexpr (kIsByteArray<T>) {
      std::transform(field.begin(), field.end(), bytes.begin() + at,
                     [](char c) { return static_cast<std::uint8_t>(c); });
      at += field.size();
    } else {
      const auto value = static_cast<std::make_unsigned_t<T>>(field);
      for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
      }
      at += sizeof(T);
    }
  }
};

}  // namespace

ProcessRecord DecodeProcessRecord(std::span<const std::uint8_t, kProcessRecordSize> bytes) {
  ProcessRecord record;
  Reader reader{bytes};
  VisitFields(record, reader);
  return record;
}

void EncodeProcessRecord(const ProcessRecord& record,
                         std::span<std::uint8_t, kProcessRecordSize> bytes) {
  Writer writer{bytes};
  VisitFields(record, writer);
}

void WriteKeySlot(ProcessRecord& record, int slot, std::string_view key) {
  if (slot < 0) return;
  // Slot 3 starts at byte 6 and slot 31 at byte 62; slot 32 would start at 64, where the loop's
  // bound lets nothing be written.
  const auto at = static_cast<std::size_t>(slot) * kKeySlotWidth;
  for (std::size_t i = 0; i < key.size() && at + i < record.KeyBuffer.size(); ++i) {
    record.KeyBuffer[at + i] = key[i];
  }
}

std::string TakeFirstKeySlot(ProcessRecord& record) {
  const char first = record.KeyBuffer[0];
  const char second = record.KeyBuffer[1];
  std::string key;
  // A non-zero first byte decides alone, so a second byte left over from an earlier extended key
  // is ignored.
  if (first != 0) {
    key.assign(1, first);
  } else if (second != 0) {
    key.assign({first, second});
  }
  std::copy(record.KeyBuffer.begin() + kKeySlotWidth, record.KeyBuffer.end(),
            record.KeyBuffer.begin());
  std::fill(record.KeyBuffer.end() - kKeySlotWidth, record.KeyBuffer.end(), '\0');
  return key;
}

}  // namespace core
