/*
 * Pins the byte layout of the store's host files and the behaviour of the operations on its lists.
 * The codec tests work on bytes alone. The StoreOps tests start from the fixture's fresh folder,
 * change the store through calls such as MakeDir, and compare the raw host bytes with bytes built
 * here, so an encoder and a decoder that share a mistake cannot hide it. A list is a 16-bit count
 * followed by 271-byte records that start 272 bytes apart.
 */
#include <gtest/gtest.h>

#include <set>

#include "store_fixture.h"

namespace hlvfs_test {
namespace {

using namespace hlvfs;

TEST(HexId, IsEightUpperCaseDigitsOfTheTwosComplement) {
  struct Case {
    std::int32_t id;
    const char* text;
  };
  // Negative ids print as their 32-bit pattern, so the smallest one gives 80000000 and no sign
  // appears.
  const Case cases[] = {
      {10, "0000000A"},         {-1, "FFFFFFFF"},        {0, "00000000"},
      {0x1234ABCD, "1234ABCD"}, {INT32_MIN, "80000000"}, {255, "000000FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexId(c.id), c.text) << "id " << c.id;
}

TEST(EntryRecordCodec, LaysOutTheFieldsLittleEndianWithTheNamePaddedBySpaces) {
  EntryRecord record;
  record.name = "ab";
  record.drive = 1;
  record.parent = 0x01020304;
  record.id = -2;
  record.access = 12;
  record.owner = 3;
  record.flags = 1;
  // One length byte, 255 name bytes, three 4-byte integers and three single bytes make 1 + 255 +
  // 12 + 3 = 271.
  const std::string expected = std::string("\x02", 1) + "ab" + std::string(253, ' ') + Le32(1) +
                               Le32(0x01020304) + Le32(0xFFFFFFFE) + "\x0C\x03\x01";
  const std::string bytes = EncodeEntryRecord(record);
  ASSERT_EQ(bytes.size(), 271u);
  EXPECT_EQ(bytes, expected);
  const EntryRecord back = DecodeEntryRecord(bytes);
  EXPECT_EQ(back.name, "ab");
  EXPECT_EQ(back.drive, 1);
  EXPECT_EQ(back.parent, 0x01020304);
  EXPECT_EQ(back.id, -2);
  EXPECT_EQ(back.access, 12);
  EXPECT_EQ(back.owner, 3);
  EXPECT_EQ(back.flags, 1);
}

TEST(EntryRecordCodec, KeepsTrailingSpacesAndReadsMissingBytesAsZero) {
  EntryRecord spaced;
  // The spaces belong to the name and look just like the padding, so only the length byte, here 3,
  // can tell them apart. Trimming the field would lose them.
  spaced.name = "a  ";
  EXPECT_EQ(DecodeEntryRecord(EncodeEntryRecord(spaced)).name, "a  ");

  // A slot cut off by the end of the file after its name.
  const EntryRecord cut = DecodeEntryRecord(std::string("\x02", 1) + "ab");
  EXPECT_EQ(cut.name, "ab");
  EXPECT_EQ(cut.id, 0);
  EXPECT_EQ(cut.parent, 0);
  EXPECT_EQ(cut.flags, 0);

  // The longest name fills the whole field and nothing beyond it.
  EntryRecord longest;
  // 255 is also the largest value the single length byte can hold.
  longest.name = std::string(255, 'n');
  longest.id = 7;
  const EntryRecord back = DecodeEntryRecord(EncodeEntryRecord(longest));
  EXPECT_EQ(back.name, longest.name);
  EXPECT_EQ(back.id, 7);
}

TEST(DirDescriptorCodec, IsMagicIdParentDriveAndName) {
  const std::string bytes = EncodeDirDescriptor({0x0A0B0C0D, 5, 0, "Halvo"});
  // Here the parent comes before the drive, the other way round from a list record, and the name
  // has neither length nor padding: it runs to the end of the bytes.
  EXPECT_EQ(bytes,
            std::string("\x02\x05\x01\x01", 4) + Le32(0x0A0B0C0D) + Le32(5) + Le32(0) + "Halvo");
  const auto back = DecodeDirDescriptor(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->id, 0x0A0B0C0D);
  EXPECT_EQ(back->parent, 5);
  EXPECT_EQ(back->name, "Halvo");

  // The magic and three integers take 4 + 12 = 16 bytes, so 15 bytes cut into the last integer.
  EXPECT_FALSE(DecodeDirDescriptor(bytes.substr(0, 15)).has_value()) << "short";
  std::string wrong = bytes;
  wrong[0] = 0x03;
  EXPECT_FALSE(DecodeDirDescriptor(wrong).has_value()) << "magic";
}

class StoreOps : public StoreTest {};

TEST_F(StoreOps, RandomHexUsesEveryUpperCaseDigit) {
  const std::string digits = RandomHex(sys, 2000);
  ASSERT_EQ(digits.size(), 2000u);
  // The set is sorted, so it reads back in ASCII order, digits before letters. With 2000 draws a
  // digit is practically never missing by chance.
  const std::set<char> seen(digits.begin(), digits.end());
  EXPECT_EQ(std::string(seen.begin(), seen.end()), "0123456789ABCDEF");
}

TEST_F(StoreOps, NewIdRetriesWhileTheHostFileOfItsKindExists) {
  // Drawing from a copy foretells the digits NewId will get without moving sys.rnd. This holds
  // only while NewId takes one draw for each of its eight digits, first digit first.
  services::Random preview = sys.rnd;
  const auto next_digits = [&preview] {
    std::string out;
    for (int i = 0; i < 8; ++i)
      out.push_back("0123456789ABCDEF"[static_cast<int>(preview.Next() * 16)]);
    return out;
  };
  const std::string first = next_digits();
  const std::string second = next_digits();
  const auto value = [](const std::string& hex) {
    // Eight hex digits can exceed INT32_MAX, so they are read as unsigned and then cast: FFFFFFFF
    // becomes -1.
    return static_cast<std::int32_t>(std::stoul(hex, nullptr, 16));
  };
  PutHostBytes("HLVFS/" + first + ".HFD", "");

  // Both calls must start from the same generator state. The directory id then skips the taken
  // first value, while the file id, which looks for another extension, accepts it.
  const services::Random start = sys.rnd;
  EXPECT_EQ(NewId(sys, kDirKind), value(second)) << "a descriptor takes the first digits";
  sys.rnd = start;
  EXPECT_EQ(NewId(sys, kFileKind), value(first)) << "a descriptor does not block a file id";
}

TEST_F(StoreOps, HostFileExistsAnswersWhetherTheFileOpens) {
  PutHostBytes("TEMP/THERE.TXT", "x");
  sys.files().MakeFolder("TEMP/SUB");
  struct Case {
    const char* path;
    int answer;
    char flag;
  };
  const Case cases[] = {
      {"TEMP/there.txt", 1, '1'},  // names fold to upper case
      {"TEMP/missing.txt", 0, '0'},
      {"NOFOLDER/x.txt", 0, '1'},  // 76 leaves the flag, the answer is still 0
      {"TEMP/SUB", 0, '1'},
  };
  for (const auto& c : cases) {
    // Reset to a value no case expects, so the flag seen afterwards was set by this call. The flag
    // alone does not tell whether the file exists: '1' goes with both answers.
    sys.state.probe_flag = '\0';
    EXPECT_EQ(HostFileExists(sys, c.path), c.answer) << c.path;
    EXPECT_EQ(sys.state.probe_flag, c.flag) << c.path;
  }
}

TEST_F(StoreOps, LookupsWithoutListsFindNothingAndTheFirstMakeDirWritesCountOne) {
  EXPECT_EQ(FindEntry(sys, "x", kDirKind), 0);
  EXPECT_EQ(FindEntry(sys, "x", kFileKind), 0);
  EXPECT_EQ(EntryById(sys, 1, kDirKind), "");
  // Lookups must not create the list.
  EXPECT_FALSE(HostHas("HLVFS/DIRLIST.HFD"));

  MakeDir(sys, "x");
  const std::int32_t id = FindEntry(sys, "x", kDirKind);
  ASSERT_NE(id, 0);
  const std::string list = HostBytes("HLVFS/DirList.hfd");
  // The access byte 0C is the fixture's NewAccess of 12. The zero bytes are given with an explicit
  // length, since a plain literal would end at the first one.
  const std::string record = std::string("\x01", 1) + "x" + std::string(254, ' ') + Le32(0) +
                             Le32(0) + Le32(static_cast<std::uint32_t>(id)) + "\x0C" +
                             std::string("\0\0", 2);
  EXPECT_EQ(list, Le16(1) + record);
  EXPECT_EQ(HostBytes("HLVFS/" + HexId(id) + ".hfd"), std::string("\x02\x05\x01\x01", 4) +
                                                          Le32(static_cast<std::uint32_t>(id)) +
                                                          Le32(0) + Le32(0) + "x");
}

TEST_F(StoreOps, FindEntryTellsKindsAndDirectoriesApart) {
  MakeDirs({"a", "b", "a/n", "b/n"});
  MakeFile("a/n", "file");
  const std::int32_t a = DirId("a"), b = DirId("b");
  const std::int32_t a_n = DirId("a/n"), b_n = DirId("b/n"), file_n = FileId("a/n");
  ASSERT_NE(a_n, 0);
  ASSERT_NE(b_n, 0);
  ASSERT_NE(file_n, 0);
  EXPECT_NE(a_n, b_n);

  struct Case {
    std::int32_t dir;
    int kind;
    std::int32_t expected;
    const char* what;
  };
  // The name n exists three times, so a lookup that ignored the directory or the kind would return
  // one of the other ids.
  const Case cases[] = {
      {a, kDirKind, a_n, "directory n in a"}, {b, kDirKind, b_n, "directory n in b"},
      {a, kFileKind, file_n, "file n in a"},  {b, kFileKind, 0, "no file n in b"},
      {0, kDirKind, 0, "no n at the root"},
  };
  for (const auto& c : cases) {
    sys.state.CurDir = c.dir;
    EXPECT_EQ(FindEntry(sys, "n", c.kind), c.expected) << c.what;
  }
  sys.state.CurDir = a;
  EXPECT_EQ(FindEntry(sys, "", kDirKind), 0) << "an empty name";
  // CurDir is still a, which holds n on drive 0, so only the drive can make this lookup fail.
  sys.state.CurDrive = 1;
  EXPECT_EQ(FindEntry(sys, "n", kDirKind), 0) << "another drive";
}

TEST_F(StoreOps, ADriveLookupFindsNothingWhetherOrNotTheDriveListExists) {
  MakeDir(sys, "x");
  EXPECT_EQ(FindEntry(sys, "x", kDriveKind), 0);
  PutHostBytes("HLVFS/DRVLIST.DRV", "whatever");
  EXPECT_EQ(FindEntry(sys, "x", kDriveKind), 0);
  EXPECT_EQ(FindEntry(sys, "x", 7), 0);
}

TEST_F(StoreOps, EntryByIdGivesTheParentAndTheNameWhereverTheEntryLives) {
  MakeDirs({"a", "a/deep"});
  const std::int32_t a = DirId("a"), deep = DirId("a/deep");
  // The result is the parent's id in four bytes, then the name. An entry at the root therefore
  // still starts with four zero bytes and differs from the empty string for not found.
  EXPECT_EQ(EntryById(sys, deep, kDirKind), Le32(static_cast<std::uint32_t>(a)) + "deep");
  EXPECT_EQ(EntryById(sys, a, kDirKind), Le32(0) + "a");
  EXPECT_EQ(EntryById(sys, deep, kFileKind), "");
}

TEST_F(StoreOps, RemovingARecordMovesTheLastIntoItsSlotAndKeepsTheFileLength) {
  MakeDirs({"a", "b", "c"});
  const std::int32_t a = DirId("a");
  const std::string before = HostBytes("HLVFS/DirList.hfd");
  // The spare byte between slots is not written after the last record, so three records end at 2 +
  // 272 + 272 + 271 = 817 bytes.
  ASSERT_EQ(before.size(), 2u + 272 * 2 + 271);
  const std::string slot_c = before.substr(2 + 272 * 2, 271);

  EXPECT_TRUE(RemoveDirEntry(sys, "a"));
  const std::string after = HostBytes("HLVFS/DirList.hfd");
  EXPECT_EQ(after.size(), before.size());
  // The file does not shrink, so the count alone says how many slots are in use.
  EXPECT_EQ(after.substr(0, 2), Le16(2));
  EXPECT_EQ(after.substr(2, 271), slot_c);
  EXPECT_EQ(after.substr(2 + 272, 271), before.substr(2 + 272, 271)) << "b stays";
  EXPECT_EQ(after.substr(2 + 272 * 2, 271), std::string(271, '\0'));
  EXPECT_FALSE(HostHas(DescriptorPathOf(a)));
  // Listings follow slot order, so c, now in the first slot, comes before b.
  EXPECT_EQ(Names("**"), "D:c D:b");

  // Removing the last record only zeroes its slot.
  EXPECT_TRUE(RemoveDirEntry(sys, "b"));
  const std::string last = HostBytes("HLVFS/DirList.hfd");
  EXPECT_EQ(last.size(), before.size());
  EXPECT_EQ(last.substr(0, 2), Le16(1));
  EXPECT_EQ(last.substr(2, 271), slot_c);
  EXPECT_EQ(last.substr(2 + 272, 271), std::string(271, '\0'));
  EXPECT_FALSE(RemoveDirEntry(sys, "b")) << "nothing left of that name";
}

TEST_F(StoreOps, AFullListTakesNoFurtherRecord) {
  // 32767 is the largest count a signed 16-bit number holds. The files hold just the count, so
  // even one appended record would change the bytes compared below.
  PutHostBytes("HLVFS/DirList.hfd", Le16(32767));
  PutHostBytes("HLVFS/FileList.hff", Le16(32767));
  MakeDir(sys, "x");
  NewFile(sys, "y");
  EXPECT_EQ(HostBytes("HLVFS/DirList.hfd"), Le16(32767));
  EXPECT_EQ(HostBytes("HLVFS/FileList.hff"), Le16(32767));
  // Only the two lists: no descriptor and no content file were made.
  EXPECT_EQ(HostFileCount("HLVFS"), 2);
}

}  // namespace
}  // namespace hlvfs_test
