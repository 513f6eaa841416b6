/*
 * Checks how directory entries are matched, created, listed and removed. The first two tests call
 * the mask matcher and the listing parser with plain strings; the others work on a store,
 * comparing the raw bytes of its two list files as well as what lookups return. Paths start from
 * sys.state.CurDir, with a leading ".../" meaning the root, so tests that move it also check that
 * it is put back. A listing is a four-byte little-endian count, then for each entry a kind letter,
 * a length byte and the name.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace hlvfs_test {
namespace {

using namespace hlvfs;

// A star counts at the ends of the mask: ab* tests the start of a name, *.txt its end and *xt* any
// place in it. Elsewhere it is an ordinary character, so a*c matches nothing but a*c itself. Case
// matters, and the star may stand for no characters at all.
TEST(NameMask, MatchesByItsForm) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"ab*", "abc", true},       {"ab*", "ab", true},      {"ab*", "a", false},
      {"ab*", "xab", false},      {"*.txt", "x.txt", true}, {"*.txt", ".txt", true},
      {"*.txt", "x.txt2", false}, {"*.txt", "txt", false},  {"*xt*", "x.txt", true},
      {"*xt*", "text", true},     {"*xt*", "xt", true},     {"*xt*", "x", false},
      {"**", "anything", true},   {"*", "anything", true},  {"abc", "abc", true},
      {"abc", "abcd", false},     {"abc", "ABC", false},    {"a*c", "abc", false},
      {"a*c", "a*c", true},       {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesNameMask(c.name, c.mask), c.matches)
        << "mask \"" << c.mask << "\" name \"" << c.name << "\"";
  }
}

TEST(ListingText, ParsingStaysWithinTheBytes) {
  const std::string one = std::string("D\x01", 2) + "d";
  struct Case {
    std::string listing;
    std::size_t entries;
    const char* what;
  };
  // The count is an upper limit and the bytes decide: parsing stops at the first entry that is not
  // whole. In the third row the length byte promises 9 characters where 3 follow, so that entry is
  // dropped and the one before it is kept. A count of -1 yields nothing even though a good entry
  // follows.
  const Case cases[] = {
      {Le32(1) + one, 1, "whole"},
      {Le32(3) + one, 1, "count beyond the entries"},
      {Le32(2) + one + std::string("F\x09", 2) + "abc", 1, "a name cut short"},
      {Le32(0xFFFFFFFF) + one, 0, "negative count"},
      {"", 0, "nothing at all"},
      {Le32(1) + "F", 0, "only a kind letter"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseListingText(c.listing).size(), c.entries) << c.what;
  }
}

class Directories : public StoreTest {};

// The second call must not add a record, nor leave behind a descriptor that no record names.
TEST_F(Directories, MakingTheSameDirectoryTwiceLeavesOneRecordAndOneDescriptor) {
  MakeDir(sys, "d");
  MakeDir(sys, "d");
  EXPECT_EQ(HostBytes("HLVFS/DirList.hfd").substr(0, 2), Le16(1));
  EXPECT_EQ(HostFileCount("HLVFS"), 2) << "the list and one descriptor";
}

TEST_F(Directories, RefusedNamesChangeNothing) {
  MakeDir(sys, "base");
  // With one directory and one file in place both list files exist, so the comparisons below are
  // against real bytes.
  NewFile(sys, "base/file");
  const std::string dirs = HostBytes("HLVFS/DirList.hfd");
  const std::string files = HostBytes("HLVFS/FileList.hff");
  const int host_files = HostFileCount("HLVFS");
  // A name can be refused for being a reserved word, for holding a forbidden character, for being
  // empty or too long, or because the directory part of the path does not exist. Both creators are
  // tried with each one.
  const std::string refused[] = {
      "FNF",
      "a>b",
      "a<b",
      "a|b",
      "a\"b",
      "DNF",
      "",
      "base/",
      "nowhere/x",
      "/x",
      std::string(256, 'n'),
  };
  for (const auto& name : refused) {
    MakeDir(sys, name);
    NewFile(sys, name);
    EXPECT_EQ(HostBytes("HLVFS/DirList.hfd"), dirs) << "\"" << name << "\"";
    EXPECT_EQ(HostBytes("HLVFS/FileList.hff"), files) << "\"" << name << "\"";
    EXPECT_EQ(HostFileCount("HLVFS"), host_files) << "\"" << name << "\"";
  }
  // The longest storable name is taken.
  MakeDir(sys, std::string(255, 'n'));
  // 255 is also the most that the single length byte of a listing entry can express.
  EXPECT_NE(FindEntry(sys, std::string(255, 'n'), kDirKind), 0);
}

// Lookups go by name and kind, so the directory does not hide the file. The repeated NewFile finds
// the file already there and adds no second record.
TEST_F(Directories, AFileAndADirectoryMayShareAName) {
  NewFile(sys, "same");
  MakeDir(sys, "same");
  NewFile(sys, "same");
  EXPECT_NE(FindEntry(sys, "same", kDirKind), 0);
  EXPECT_NE(FindEntry(sys, "same", kFileKind), 0);
  EXPECT_EQ(Names("**"), "D:same F:same");
}

TEST_F(Directories, MakeDirKeepsCurDirAndRecordsTheContext) {
  MakeDirs({"a"});
  const std::int32_t a = DirId("a");
  sys.state.CurDir = a;
  sys.state.NewAccess = 11;
  sys.state.NewFlags = 1;
  MakeDir(sys, ".../x");
  EXPECT_EQ(sys.state.CurDir, a);
  const std::string list = HostBytes("HLVFS/DirList.hfd");
  // Skips the two-byte count and the 272-byte record of a, which leaves x at the front.
  const EntryRecord x = DecodeEntryRecord(list.substr(2 + 272));
  EXPECT_EQ(x.name, "x");
  // Parent 0 is the root: the path began with ".../", so x did not land in a, where CurDir stood.
  EXPECT_EQ(x.parent, 0);
  EXPECT_EQ(x.access, 11);
  EXPECT_EQ(x.flags, 1);
}

TEST_F(Directories, MasksSelectThroughTheListing) {
  for (const char* name : {"abc", "ab", "a", "x.txt", "text"}) NewFile(sys, name);
  struct Case {
    const char* mask;
    const char* names;
  };
  const Case cases[] = {
      {"ab*", "F:abc F:ab"},
      {"*.txt", "F:x.txt"},
      {"*xt*", "F:x.txt F:text"},
      {"**", "F:abc F:ab F:a F:x.txt F:text"},
      {"*", "F:abc F:ab F:a F:x.txt F:text"},
      {"a", "F:a"},
      {"zz*", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.mask), c.names) << c.mask;
}

// The file is made first yet comes second: a full listing goes through the directories and then
// the files, under one shared count.
TEST_F(Directories, KindThreeListsDirectoriesThenFilesByteForByte) {
  NewFile(sys, "f");
  MakeDir(sys, "d");
  const std::string expected =
      Le32(2) + std::string("D\x01", 2) + "d" + std::string("F\x01", 2) + "f";
  EXPECT_EQ(ListEntries(sys, "**", kListAll, kMemoryTarget), expected);
  EXPECT_EQ(ListEntries(sys, "**", kListDirs, kMemoryTarget),
            Le32(1) + std::string("D\x01", 2) + "d");
  EXPECT_EQ(ListEntries(sys, "**", kListFiles, kMemoryTarget),
            Le32(1) + std::string("F\x01", 2) + "f");
}

TEST_F(Directories, AHostTargetHoldsExactlyTheListing) {
  MakeDirs({"sub", "sub/dir"});
  MakeFile("sub/file.txt", "x");
  MakeFile("sub/other", "y");
  const std::int32_t before = sys.state.CurDir;
  EXPECT_EQ(ListEntries(sys, "sub/**", kListAll, "FAT:TEMP/LS.lst"), "");
  EXPECT_EQ(sys.state.CurDir, before);
  const std::string expected = Le32(3) + std::string("D\x03", 2) + "dir" + std::string("F\x08", 2) +
                               "file.txt" + std::string("F\x05", 2) + "other";
  // Written as LS.lst, read back here as ls.lst and below as LS.LST: host paths reach the same
  // file in whatever case they are spelled.
  const std::string bytes = HostBytes("TEMP/ls.lst");
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.size(), 4u + (2 + 3) + (2 + 8) + (2 + 5));

  // A shorter listing into the same file replaces it whole.
  EXPECT_EQ(ListEntries(sys, "sub/d*", kListAll, "FAT:TEMP/LS.lst"), "");
  EXPECT_EQ(HostBytes("TEMP/LS.LST"), Le32(1) + std::string("D\x03", 2) + "dir");
}

// The target name is resolved after the walk into sub, and the file is created before the entries
// are collected. That is why out appears in its own listing and the count is 2.
TEST_F(Directories, AVirtualTargetIsResolvedFromTheListedDirectoryAndListsItself) {
  MakeDirs({"sub"});
  MakeFile("sub/a", "1");
  EXPECT_EQ(ListEntries(sys, "sub/**", kListFiles, "out"), "");
  const std::int32_t out = FileId("sub/out");
  ASSERT_NE(out, 0) << "the target lands in the listed directory";
  EXPECT_EQ(HostBytes(ContentPathOf(out)),
            Le32(2) + std::string("F\x01", 2) + "a" + std::string("F\x03", 2) + "out");
}

// The directory is looked up before the target is opened, so a failed listing leaves no empty file
// behind. The answer is the same for host, virtual and memory targets.
TEST_F(Directories, AMissingDirectoryIsERRDNFAndTouchesNoTarget) {
  EXPECT_EQ(ListEntries(sys, "nowhere/**", kListAll, "FAT:TEMP/LS.lst"), "ERRDNF");
  EXPECT_FALSE(HostHas("TEMP/LS.LST"));
  EXPECT_EQ(ListEntries(sys, "nowhere/**", kListAll, "target"), "ERRDNF");
  EXPECT_EQ(FileId("target"), 0);
  EXPECT_EQ(ListEntries(sys, "nowhere/**", kListAll, kMemoryTarget), "ERRDNF");
}

TEST_F(Directories, AnEmptyListingIsACountOfZero) {
  EXPECT_EQ(ListEntries(sys, "**", kListAll, kMemoryTarget), Le32(0)) << "no lists at all";
  EXPECT_EQ(ListEntries(sys, "**", kListAll, "FAT:TEMP/E"), "");
  EXPECT_EQ(HostBytes("TEMP/E"), Le32(0));
}

TEST_F(Directories, RecordsWithAnEmptyNameAreNeverListed) {
  MakeDir(sys, "real");
  // AddRecord itself accepts an empty name; it is the listing and the lookup that pass over such
  // records.
  ASSERT_TRUE(AddRecord(sys, kDirListPath, "", 12345));
  ASSERT_TRUE(AddRecord(sys, kFileListPath, "", 12346));
  EXPECT_EQ(Names("**"), "D:real");
  EXPECT_EQ(FindEntry(sys, "", kDirKind), 0);
}

// Removal fills the hole with the last record instead of moving the rest up: four takes the slot
// of two. Code that walks a list while removing from it cannot rely on the order.
TEST_F(Directories, AfterARemovalTheFormerLastRecordIsListedInTheFreedPlace) {
  MakeDirs({"one", "two", "three", "four"});
  EXPECT_TRUE(RemoveDirEntry(sys, "two"));
  EXPECT_EQ(Names("**"), "D:one D:four D:three");
}

// With CurDir at a, the name x means a/x, and the x in the root must survive. The descriptor of
// the removed directory goes along with its record.
TEST_F(Directories, RemoveDirEntryLooksOnlyInTheCurrentDirectory) {
  MakeDirs({"a", "a/x", "x"});
  const std::int32_t a = DirId("a");
  const std::int32_t a_x = DirId("a/x");
  sys.state.CurDir = a;
  EXPECT_TRUE(RemoveDirEntry(sys, "x"));
  EXPECT_EQ(sys.state.CurDir, a);
  EXPECT_EQ(DirId("a/x"), 0);
  EXPECT_NE(DirId("x"), 0);
  EXPECT_FALSE(HostHas(DescriptorPathOf(a_x)));
  RemoveHost("HLVFS/DirList.hfd");
  EXPECT_FALSE(RemoveDirEntry(sys, "x")) << "no list at all";
}

}  // namespace
}  // namespace hlvfs_test
