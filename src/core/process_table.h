#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/xmem_table.h"

namespace core {

// Width of the record's text and byte fields.
inline constexpr std::size_t kOriginWidth = 8;
inline constexpr std::size_t kKeyBufferWidth = 64;  // 32 slots of 2 bytes
inline constexpr std::size_t kCodeWindowWidth = 512;
inline constexpr int kKeyQueueSlots = 32;
// The parent of a program nobody started.
inline constexpr std::int16_t kNoParent = -32768;

// One loaded script program. The fields and their order are those of the
// record the loader fills and the run loop and the script machine read; the
// short names are the system's own.
struct ProcessRecord {
  std::array<char, kOriginWidth> origin{};  // HexId of the program file
  std::int16_t ks5 = 0;                     // handle: code section + constant pool
  std::int16_t var = 0;                     // handle: variable slots
  std::int16_t jmp = 0;                     // handle: jump block (reserved)
  std::int32_t curloc = 0;                  // code offset of buffer's first byte
  std::int16_t parent = 0;
  std::int32_t lenght = 0;    // length of the code section
  std::int32_t jumpoffs = 0;  // length of code section + constant pool
  std::int16_t numvars = 0;
  std::int16_t numjmps = 0;
  std::int16_t gfxpage1 = 0;
  std::int16_t gfxpage2 = 0;
  std::int16_t gfxpage3 = 0;
  std::int16_t DummyMem = 0;  // handle of the extra memory asked for
  std::int16_t xRes = 0;
  std::int16_t yRes = 0;
  std::int16_t cBPP = 0;
  std::int16_t GotKey = 0;  // keys waiting in KeyBuffer, 0 to 32
  std::array<char, kKeyBufferWidth> KeyBuffer{};
  std::int16_t KeyboardOn = 0;  // non-zero: keys queue up; zero: a key replaces the queue
  std::int16_t CommandLine = 0;
  std::array<char, kCodeWindowWidth> buffer{};  // the code window
  std::int16_t BufferLoc = 0;                   // 1-based next byte of buffer; 513 = used up

  bool operator==(const ProcessRecord&) const = default;
};

inline constexpr std::size_t kProcessRecordSize = 630;
static_assert(kOriginWidth + 3 * sizeof(std::int16_t) + sizeof(std::int32_t) +
                      sizeof(std::int16_t) + 2 * sizeof(std::int32_t) + 2 * sizeof(std::int16_t) +
                      4 * sizeof(std::int16_t) + 3 * sizeof(std::int16_t) + sizeof(std::int16_t) +
                      kKeyBufferWidth + 2 * sizeof(std::int16_t) + kCodeWindowWidth +
                      sizeof(std::int16_t) ==
                  kProcessRecordSize,
              "the process record is 630 bytes");

[[nodiscard]] ProcessRecord DecodeProcessRecord(
    std::span<const std::uint8_t, kProcessRecordSize> bytes);
void EncodeProcessRecord(const ProcessRecord& record,
                         std::span<std::uint8_t, kProcessRecordSize> bytes);

// The key queue in KeyBuffer: kKeyQueueSlots slots of two bytes. A slot holds
// a one-character key in its first byte, an extended key as byte 0 and its
// scan code, and no key as two zero bytes.
inline constexpr std::size_t kKeySlotWidth = kKeyBufferWidth / kKeyQueueSlots;

// Writes the key text over the slot: an empty text writes nothing, a
// one-character key only the slot's first byte. Slots outside the queue are
// left alone.
void WriteKeySlot(ProcessRecord& record, int slot, std::string_view key);
// The key of the first slot ("" for none), the other slots moved up one and
// the last one emptied.
[[nodiscard]] std::string TakeFirstKeySlot(ProcessRecord& record);

// Records 0 to nThreads - 1 are the loaded programs; ProcessNumber = index + 1.
inline constexpr int kProcessSlots = 65;
using ProcessTable = std::array<ProcessRecord, kProcessSlots>;

}  // namespace core
