/*
 * Checks the byte form of a process record and the key queue kept inside it. The first test fills
 * a record, encodes it, reads each listed field back with a reader of its own and finally decodes
 * the whole, so the offsets are tested apart from the decoder. The second writes keys to numbered
 * slots and takes them from the front.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/process_table.h"

namespace {

using core::ProcessRecord;

std::int64_t ReadLittle(const std::array<std::uint8_t, core::kProcessRecordSize>& bytes,
                        std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  // Sign-extend from the field's width.
  const std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
  // Flipping the sign bit and subtracting it extends the sign without a branch. For the two bytes
  // FE FF the value is 65534; the flip gives 32766, and taking off 32768 leaves -2.
  return static_cast<std::int64_t>((value ^ sign) - sign);
}

TEST(ProcessRecord, FieldsLieAtTheirOffsets) {
  core::ProcessRecord record;
  std::memcpy(record.origin.data(), "0000ABCD", 8);
  record.ks5 = 1;
  record.var = 2;
  record.jmp = 3;
  record.curloc = 1024;
  record.parent = core::kNoParent;
  record.lenght = 70000;
  record.jumpoffs = -5;
  record.numvars = 4;
  record.numjmps = 5;
  record.gfxpage1 = core::kNoBlock;
  record.gfxpage2 = -3;
  record.gfxpage3 = -4;
  record.DummyMem = 6;
  record.xRes = 320;
  record.yRes = 200;
  record.cBPP = 255;
  record.GotKey = 32;
  record.KeyBuffer[0] = 'a';
  record.KeyBuffer[63] = 'z';
  record.KeyboardOn = 1;
  record.CommandLine = core::kNoBlock;
  record.buffer[0] = 0x3F;
  record.buffer[511] = 0x11;
  record.BufferLoc = 513;

  std::array<std::uint8_t, core::kProcessRecordSize> bytes{};
  core::EncodeProcessRecord(record, bytes);

  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "0000ABCD");
  struct Field {
    const char* name;
    std::size_t at;
    std::size_t width;
    std::int64_t expected;
  } fields[] = {
      {"ks5", 8, 2, 1},
      {"var", 10, 2, 2},
      {"jmp", 12, 2, 3},
      {"curloc", 14, 4, 1024},
      {"parent", 18, 2, -32768},
      {"lenght", 20, 4, 70000},
      {"jumpoffs", 24, 4, -5},
      {"numvars", 28, 2, 4},
      {"numjmps", 30, 2, 5},
      {"gfxpage1", 32, 2, -2},
      {"gfxpage2", 34, 2, -3},
      {"gfxpage3", 36, 2, -4},
      {"DummyMem", 38, 2, 6},
      {"xRes", 40, 2, 320},
      {"yRes", 42, 2, 200},
      {"cBPP", 44, 2, 255},
      {"GotKey", 46, 2, 32},
      {"KeyBuffer[0]", 48, 1, 'a'},
      {"KeyBuffer[63]", 111, 1, 'z'},
      {"KeyboardOn", 112, 2, 1},
      {"CommandLine", 114, 2, -2},
      {"buffer[0]", 116, 1, 0x3F},
      {"buffer[511]", 627, 1, 0x11},
      {"BufferLoc", 628, 2, 513},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(ReadLittle(bytes, f.at, f.width), f.expected) << f.name;
  }
  // The comparison also covers bytes the table leaves out, such as the middle of KeyBuffer and
  // buffer.
  EXPECT_EQ(core::DecodeProcessRecord(bytes), record);
}

// The key queue: what goes into a slot comes out of the first slot in order,
// a one-character key and an extended key alike, and the queue shifts up.
TEST(KeyQueue, SlotsComeOutInTheOrderTheyWentIn) {
  struct Case {
    const char* name;
    std::string key;    // written to the slot
    std::string taken;  // what taking it gives back
  };
  const Case cases[] = {
      {"a character", "a", "a"},
      {"an extended key", std::string("\0H", 2), std::string("\0H", 2)},
      {"no key", "", ""},
      {"another character", "b", "b"},
  };
  core::ProcessRecord record;
  for (int slot = 0; slot < 4; ++slot) core::WriteKeySlot(record, slot, cases[slot].key);
  core::WriteKeySlot(record, core::kKeyQueueSlots - 1, "z");
  // Slot numbers run from 0 to kKeyQueueSlots - 1; a write outside them must leave the "z" and the
  // first keys as they are.
  core::WriteKeySlot(record, core::kKeyQueueSlots, "!");  // past the queue: nothing
  core::WriteKeySlot(record, -1, "!");
  // Each take moves the queue up one slot, even if the slot held no key: the third take gives ""
  // and the fourth still reaches "b".
  for (const Case& c : cases) EXPECT_EQ(core::TakeFirstKeySlot(record), c.taken) << c.name;
  // The last slot moved up four places; the vacated slots read as no key.
  EXPECT_EQ(record.KeyBuffer[core::kKeyBufferWidth - 5 * core::kKeySlotWidth], 'z');
  EXPECT_EQ(record.KeyBuffer[core::kKeyBufferWidth - 2], '\0');
  EXPECT_EQ(record.KeyBuffer[core::kKeyBufferWidth - 1], '\0');
}

}  // namespace
