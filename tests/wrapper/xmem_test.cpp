/*
 * Checks the extended-memory store through its handle calls, and below them the kit's allocator
 * and the record's byte layout. A test builds a Store, takes a handle from AllocXMem, moves bytes
 * with ReadXMem and WriteXMem, and then looks at what came back, at the record in sys.xmem.table
 * or at the files in TEMP. A block lives in kit memory when the kit runs and has room, otherwise
 * in a swap file, and callers see the same behaviour either way. The XMemKit tests drive the
 * allocator directly, without a Store.
 */
#include "wrapper/xmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"

namespace {

using scripted::Session;
using wrapper::AllocXMem;
using wrapper::FreeXMem;
using wrapper::ReadXMem;
using wrapper::WriteXMem;

// A system with its TEMP folder, the kit running over the machine's 7168 KB
// when pmode is set, swap files only otherwise.
struct Store {
  explicit Store(bool pmode) : sys(session.host) {
    sys.files().MakeFolder("TEMP");
    if (pmode) {
      EXPECT_EQ(wrapper::StartXMemKit(sys), 0);
      sys.state.PMode = 1;
    }
  }
  // Must stay declared before sys: members are built in this order, and sys is constructed from
  // session.host.
  Session session;
  core::System sys;
};

// Needs the TEMP folder that Store makes, since iterating a missing folder throws. The order of
// the result is unspecified, so callers use only the count or a single entry.
std::vector<std::filesystem::path> SwapFiles(const Session& session) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(session.root / "TEMP")) {
    if (entry.path().extension() == ".SWP") found.push_back(entry.path());
  }
  return found;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XMemRecord, EncodesTenLittleEndianBytes) {
  // The bytes within each four-byte number differ, so a wrong byte order shows: 0x01020304 must
  // come out as 04 03 02 01.
  const core::XMemRecord record{1, core::kSwapFile, 0x01020304, 0xA1B2C3D4};
  const core::XMemRecordBytes expected = {1, 1, 0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(core::EncodeXMemRecord(record), expected);
  EXPECT_EQ(core::DecodeXMemRecord(expected), record);
}

TEST(XMemStore, ReadsAndWritesKeepToTheBlock) {
  // The same rules hold for kit memory and swap files.
  for (const bool pmode : {true, false}) {
    Store store(pmode);
    auto& sys = store.sys;
    const std::int16_t h = AllocXMem(sys, 100);
    ASSERT_EQ(h, 0) << "pmode " << pmode;
    EXPECT_EQ(sys.xmem.table[0].kind, pmode ? core::kKitMemory : core::kSwapFile);
    WriteXMem(sys, h, 0, std::string(100, 'a'));

    // A read is cut at the block's end: offset 95 with length 10 gives 100 - 95 = 5 bytes. A
    // negative length counts by its size, so -20 reads 20. A length over the transfer limit gives
    // nothing rather than the 100 bytes there are.
    struct Case {
      std::int32_t offset;
      std::int16_t length;
      std::size_t expected_size;
    } cases[] = {
        {95, 10, 5},  {100, 10, 0},  {101, 10, 0},
        {0, -20, 20}, {0, 100, 100}, {0, 8193, 0},  // more than one transfer carries
        {-1, 10, 0},                                // before the block
    };
    for (const auto& c : cases) {
      EXPECT_EQ(ReadXMem(sys, h, c.offset, c.length), std::string(c.expected_size, 'a'))
          << "pmode " << pmode << ", offset " << c.offset << ", length " << c.length;
    }

    // A write that does not fit whole changes nothing.
    WriteXMem(sys, h, 95, "0123456789");
    // Unlike a read, the write is not cut to the 5 bytes that fit; bytes 95 to 99 would show it if
    // it were.
    EXPECT_EQ(ReadXMem(sys, h, 90, 10), "aaaaaaaaaa") << "pmode " << pmode;
    WriteXMem(sys, h, 90, "0123456789");
    // 90 + 10 ends exactly at 100, so this write is accepted. Reading from 88 also shows that the
    // bytes before it are untouched.
    EXPECT_EQ(ReadXMem(sys, h, 88, 12), "aa0123456789") << "pmode " << pmode;
    WriteXMem(sys, h, -2, "xy");
    EXPECT_EQ(ReadXMem(sys, h, 0, 2), "aa") << "pmode " << pmode;
  }
}

TEST(XMemStore, TransfersAreLimitedTo8192Bytes) {
  Store store(true);
  auto& sys = store.sys;
  // Larger than two transfers, so the refusal below comes from the transfer limit and not from the
  // block's end.
  const std::int16_t h = AllocXMem(sys, 20000);
  WriteXMem(sys, h, 0, std::string(8193, 'x'));
  EXPECT_EQ(ReadXMem(sys, h, 0, 1), std::string(1, '\0'));
  WriteXMem(sys, h, 0, std::string(8192, 'x'));
  EXPECT_EQ(ReadXMem(sys, h, 0, 8192), std::string(8192, 'x'));
  WriteXMem(sys, h, 10, "");
  EXPECT_EQ(ReadXMem(sys, h, 10, 1), "x");
}

TEST(XMemStore, WithoutPModeBlocksAreZeroFilledSwapFiles) {
  Store store(false);
  auto& sys = store.sys;
  // Above 65535 bytes too, and written in pieces of at most 8192 bytes.
  const std::int16_t h = AllocXMem(sys, 70000);
  ASSERT_EQ(h, 0);
  const auto files = SwapFiles(store.session);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(files[0]), std::string(70000, '\0'));
  // Its name is the record's number as 8 digits.
  EXPECT_EQ(files[0].filename().string(),
            wrapper::SwapFileName(sys.xmem.table[0].address).substr(5));
  EXPECT_EQ(ReadXMem(sys, h, 69990, 20), std::string(10, '\0'));

  // An offset cut to 16 bits would put this write at byte 0 instead of 65536.
  WriteXMem(sys, h, 65536, "swap");
  // The explicit length keeps the leading zero byte, which would otherwise end the literal at
  // once. The zeros on both sides show that only four bytes changed.
  EXPECT_EQ(ReadXMem(sys, h, 65535, 6), std::string("\0swap\0", 6));
  EXPECT_EQ(std::filesystem::file_size(files[0]), 70000u);

  FreeXMem(sys, h);
  EXPECT_TRUE(SwapFiles(store.session).empty());
  EXPECT_EQ(sys.xmem.table[0], core::XMemRecord{});
}

// Short numbers are padded in front with zeros, in upper-case hexadecimal; the largest 32-bit
// number fills all eight digits.
TEST(XMemStore, SwapFileNamesHaveEightDigits) {
  EXPECT_EQ(wrapper::SwapFileName(0x1F), "TEMP/0000001F.SWP");
  EXPECT_EQ(wrapper::SwapFileName(0xFFFFFFFF), "TEMP/FFFFFFFF.SWP");
}

TEST(XMemStore, KitBlocksAreZeroWhenNew) {
  Store store(true);
  auto& sys = store.sys;
  const std::int16_t first = AllocXMem(sys, 64);
  // A nonzero filling, so that bytes left over from the first block would show in the second.
  WriteXMem(sys, first, 0, std::string(64, '\x7F'));
  FreeXMem(sys, first);
  // The same memory handed out again reads as zero.
  const std::int16_t again = AllocXMem(sys, 64);
  EXPECT_EQ(ReadXMem(sys, again, 0, 64), std::string(64, '\0'));
  EXPECT_TRUE(SwapFiles(store.session).empty());
}

TEST(XMemStore, ABlockTooLargeForTheKitBecomesASwapFile) {
  Store store(true);
  auto& sys = store.sys;
  const std::int32_t largest = wrapper::LargestFreeXMem(sys);
  EXPECT_EQ(largest, 7168 * 1024);
  const std::int16_t fits = AllocXMem(sys, largest);
  EXPECT_EQ(sys.xmem.table[static_cast<std::size_t>(fits)].kind, core::kKitMemory);
  // The block took exactly the largest size, so even one more byte has to go to a swap file.
  EXPECT_EQ(wrapper::LargestFreeXMem(sys), 0);
  const std::int16_t spills = AllocXMem(sys, 1);
  EXPECT_EQ(sys.xmem.table[static_cast<std::size_t>(spills)].kind, core::kSwapFile);
  EXPECT_EQ(SwapFiles(store.session).size(), 1u);
}

TEST(XMemStore, FreeingFreeHandlesAndSpecialHandlesIsHarmless) {
  Store store(true);
  auto& sys = store.sys;
  const std::int16_t h = AllocXMem(sys, 10);
  FreeXMem(sys, h);
  FreeXMem(sys, h);
  FreeXMem(sys, 7);  // never used
  FreeXMem(sys, core::kNoBlock);
  // The second free of the same handle must not lower the count again.
  EXPECT_EQ(sys.xmem.kit.block_count(), 0u);
  EXPECT_EQ(ReadXMem(sys, core::kNoBlock, 0, 10), "");
  WriteXMem(sys, core::kNoBlock, 0, "x");
  // Handles outside the table name no block either.
  for (const std::int16_t outside : {std::int16_t{-3}, std::int16_t{2049}, std::int16_t{-1}}) {
    EXPECT_EQ(ReadXMem(sys, outside, 0, 1), "") << outside;
    WriteXMem(sys, outside, 0, "x");
  }
  FreeXMem(sys, 2049);
}

TEST(XMemStore, TheTableHolds2049BlocksAndFreeingAllEmptiesIt) {
  Store store(true);
  auto& sys = store.sys;
  // Handles come out in ascending order. At 16 bytes each, 2049 blocks need only 32784 bytes, so
  // the table runs out long before the memory does.
  for (int i = 0; i < core::kXMemSlots; ++i) ASSERT_EQ(AllocXMem(sys, 16), i);
  EXPECT_EQ(AllocXMem(sys, 16), -1);
  FreeXMem(sys, 1000);
  EXPECT_EQ(AllocXMem(sys, 16), 1000);  // the lowest free record
  FreeXMem(sys, core::kAllBlocks);
  EXPECT_EQ(sys.xmem.kit.block_count(), 0u);
  EXPECT_EQ(wrapper::FreeXMemBytes(sys), 7168 * 1024);
  for (const auto& record : sys.xmem.table) ASSERT_EQ(record, core::XMemRecord{});
}

TEST(XMemKit, LargestFreeBlockIsTheLargestGap) {
  services::XMemKit kit;
  ASSERT_EQ(kit.StartUp(1024), 0);
  const auto a = kit.Allocate(256);
  const auto b = kit.Allocate(256);
  const auto c = kit.Allocate(256);
  ASSERT_NE(c, 0u);
  // Three blocks of 256 leave 1024 - 768 = 256 bytes at the end.
  EXPECT_EQ(kit.FreeBytes(), 256u);
  kit.Free(b);
  EXPECT_EQ(kit.FreeBytes(), 512u);
  EXPECT_EQ(kit.LargestFreeBlock(), 256u);  // two gaps of 256, not one of 512
  // 512 bytes are free, but c lies between the two gaps and neither holds 257. An address of 0
  // means failure.
  EXPECT_EQ(kit.Allocate(257), 0u);
  EXPECT_EQ(kit.Allocate(256), b);  // first fit
  // Sizes are counted in whole paragraphs.
  kit.Free(a);
  EXPECT_EQ(kit.Allocate(1), a);
  // Freeing a brought the free bytes back to 512, and the one-byte request then took a whole
  // granule.
  EXPECT_EQ(kit.FreeBytes(), 512u - services::XMemKit::kGranule);
}

TEST(XMemKit, AFailedStartUpGivesNoMemory) {
  services::XMemKit kit;
  // Sets the code that StartUp will return, so it has to come before that call.
  kit.FailStartUp(8);
  EXPECT_EQ(kit.StartUp(1 << 20), 8);
  EXPECT_FALSE(kit.started());
  EXPECT_EQ(kit.LargestFreeBlock(), 0u);
  EXPECT_EQ(kit.Allocate(16), 0u);
}

TEST(XMemStore, WithTheKitDownEveryBlockIsASwapFile) {
  // Built without pmode, because the constructor would otherwise start the kit before the failure
  // is set.
  Store store(false);
  auto& sys = store.sys;
  sys.xmem.kit.FailStartUp(8);
  EXPECT_EQ(wrapper::StartXMemKit(sys), 8);
  // PMode stays 0 after a failed start; even a set flag finds no kit memory.
  sys.state.PMode = 1;
  const std::int16_t h = AllocXMem(sys, 32);
  EXPECT_EQ(sys.xmem.table[static_cast<std::size_t>(h)].kind, core::kSwapFile);
}

}  // namespace
