// Damaged stores: every lookup, listing and removal stays within the bytes
// that exist and ends.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace hlvfs_test {
namespace {

using namespace hlvfs;

constexpr std::size_t kIdOffset = 264;  // of the id field within a record

class Damage : public StoreTest {
 protected:
  // Rewrites the two-byte little-endian count at the head of a list file and leaves the records as
  // they are, so the count and the file length can disagree.
  void SetCount(std::string_view list, std::uint16_t count) {
    std::string bytes = HostBytes(list);
    bytes.replace(0, 2, Le16(count));
    PutHostBytes(list, bytes);
  }
};

// The count says five while two records exist, so slots three to five have no bytes behind them.
// They must neither match a lookup nor appear in a listing.
TEST_F(Damage, AListShorterThanItsCountReadsTheMissingRecordsAsEmpty) {
  MakeDirs({"a", "b"});
  SetCount(kDirListPath, 5);
  const std::size_t length = HostBytes(kDirListPath).size();
  EXPECT_NE(DirId("a"), 0);
  EXPECT_NE(DirId("b"), 0);
  EXPECT_EQ(DirId("c"), 0);
  EXPECT_EQ(Names("**"), "D:a D:b");

  // The last slot the count names lies beyond the file: its zeros move into
  // the freed slot and the file does not grow.
  EXPECT_TRUE(RemoveDirEntry(sys, "a"));
  EXPECT_EQ(HostBytes(kDirListPath).size(), length);
  EXPECT_EQ(HostBytes(kDirListPath).substr(0, 2), Le16(4));
  EXPECT_EQ(DirId("a"), 0);
  EXPECT_NE(DirId("b"), 0);

  // The count is still 4 with b as the one real record. A creation must cope with that gap and
  // give a record that can be found.
  MakeDir(sys, "c");
  EXPECT_NE(DirId("c"), 0);
  EXPECT_EQ(Names("**"), "D:b D:c");
}

// 0xFFFF is -1 as a signed 16-bit count. Lookups and listings then find nothing although a's
// record is still in the file, and neither a removal nor a creation may change a byte of the list.
TEST_F(Damage, ANegativeCountShowsNothingAndTakesNothing) {
  MakeDirs({"a"});
  SetCount(kDirListPath, 0xFFFF);
  const std::string bytes = HostBytes(kDirListPath);
  EXPECT_EQ(DirId("a"), 0);
  EXPECT_EQ(Names("**"), "");
  EXPECT_FALSE(RemoveDirEntry(sys, "a"));
  MakeDir(sys, "x");
  EXPECT_EQ(HostBytes(kDirListPath), bytes);
  EXPECT_EQ(HostFileCount("HLVFS"), 2) << "the list and a's descriptor only";
}

// A count that can take no record refuses every creation of its kind, leaves
// the store as it was and keeps the cause for the shell and the editor.
TEST_F(Damage, ACountThatCannotGrowRefusesCreationsAndSaysWhy) {
  // Both values of the count block growth: -1 is negative, and 32767 is the largest signed 16-bit
  // number, so one more record could not be counted.
  struct Case {
    const char* label;
    std::string_view list;
    std::uint16_t count;
    const char* refusal;
  } cases[] = {
      {"files, -1", kFileListPath, 0xFFFF,
       "ERROR: FileList.hff count -1 is damaged: run hlvfs check --repair."},
      {"files, 32767", kFileListPath, 32767,
       "ERROR: FileList.hff count 32767 is damaged: run hlvfs check --repair."},
      {"folders, 32767", kDirListPath, 32767,
       "ERROR: DirList.hfd count 32767 is damaged: run hlvfs check --repair."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The three cases share one fixture, so the store directory is emptied first. Otherwise the
    // damaged count of the case before would spoil the setup calls below.
    for (const auto& entry : std::filesystem::directory_iterator(HostPath("HLVFS"))) {
      std::filesystem::remove(entry.path());
    }
    MakeDirs({"a", "b"});
    ASSERT_TRUE(ReplaceVFile(sys, "f", "one"));
    ASSERT_TRUE(ReplaceVFile(sys, "g", "two"));
    SetCount(c.list, c.count);
    const int host_files = HostFileCount("HLVFS");
    const std::string files = HostBytes(kFileListPath);
    const std::string dirs = HostBytes(kDirListPath);
    (void)TakeStoreRefusal(sys);

    // A damaged file list is tried through two routes, replacing and creating. The cause is taken
    // in between, so the check after the branch proves that NewFile recorded it afresh.
    if (c.list == kFileListPath) {
      EXPECT_FALSE(ReplaceVFile(sys, "new", "text"));
      EXPECT_EQ(TakeStoreRefusal(sys), c.refusal);
      NewFile(sys, "empty");
    } else {
      MakeDir(sys, "c");
    }
    EXPECT_EQ(TakeStoreRefusal(sys), c.refusal);
    EXPECT_EQ(TakeStoreRefusal(sys), "") << "taking it clears it";
    EXPECT_EQ(HostBytes(kFileListPath), files);
    EXPECT_EQ(HostBytes(kDirListPath), dirs);
    EXPECT_EQ(HostFileCount("HLVFS"), host_files) << "no content or descriptor left behind";
  }
}

// The text is asked for directly with both numbers at 32767, so no list of 2 + 32767 * 272 bytes
// has to be written. The refusals above also have a count of 32767, but over a two-record file,
// and are worded as damage instead.
TEST_F(Damage, AFullListIsSaidToBeFull) {
  EXPECT_EQ(StoreRefusalText(kDirListPath, 32767, 32767),
            "ERROR: DirList.hfd is full (32767 records).");
}

// One byte is half of the two-byte count. Lookup finds nothing in it, and the next creation must
// still leave a list in which x is the one visible entry.
TEST_F(Damage, AListOfOneByteStillTakesARecord) {
  PutHostBytes(kDirListPath, "\x01");
  EXPECT_EQ(DirId("x"), 0);
  MakeDir(sys, "x");
  EXPECT_NE(DirId("x"), 0);
  EXPECT_EQ(Names("**"), "D:x");
}

// ParentDir changes CurDir when the descriptor of the current directory is complete, has the right
// magic and carries that directory's own id. Otherwise CurDir stays where it is, which a caller
// climbing upwards must be ready for.
TEST_F(Damage, ParentDirMovesOnlyOnAWholeMatchingDescriptor) {
  MakeDirs({"a", "a/b", "elsewhere"});
  const std::int32_t a = DirId("a"), b = DirId("a/b"), elsewhere = DirId("elsewhere");
  const std::string good = HostBytes(DescriptorPathOf(b));
  std::string wrong_magic = good;
  wrong_magic[1] = 0x06;
  std::string wrong_id = good;
  // The id sits at bytes 4 to 7 and the parent at bytes 8 to 11, so each replacement damages one
  // field and leaves the rest whole.
  wrong_id.replace(4, 4, Le32(static_cast<std::uint32_t>(b + 1)));
  std::string other_parent = good;
  other_parent.replace(8, 4, Le32(static_cast<std::uint32_t>(elsewhere)));
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"whole", true, good, a},
      {"missing", false, "", b},
      {"empty", true, "", b},
      {"magic and id only", true, good.substr(0, 8), b},
      {"no drive", true, good.substr(0, 12), b},
      {"wrong magic", true, wrong_magic, b},
      {"another directory's id", true, wrong_id, b},
      // The descriptor is what ParentDir goes by.
      {"another parent", true, other_parent, elsewhere},
  };
  // Each case writes or removes b's descriptor and puts CurDir back to b, so no result depends on
  // the row before.
  for (const auto& c : cases) {
    if (c.present) {
      PutHostBytes(DescriptorPathOf(b), c.bytes);
    } else {
      RemoveHost(DescriptorPathOf(b));
    }
    sys.state.CurDir = b;
    ParentDir(sys);
    EXPECT_EQ(sys.state.CurDir, c.expected) << c.what;
  }
}

TEST_F(Damage, ALoopOfDescriptorsEndsEveryWalk) {
  MakeDirs({"a", "b"});
  MakeFile("b/keep", "k");
  const std::int32_t a = DirId("a"), b = DirId("b");
  // Each of the two directories now names the other as its parent, so climbing never arrives at
  // the root, id 0.
  PutHostBytes(DescriptorPathOf(a), EncodeDirDescriptor({a, b, 0, "a"}));
  PutHostBytes(DescriptorPathOf(b), EncodeDirDescriptor({b, a, 0, "b"}));
  sys.state.CurDir = a;
  // Three steps up from a go to b, to a and to b again. The walk is bounded by the parts of the
  // path, not by reaching the root, and hands back the last part, x.
  EXPECT_EQ(WalkPath(sys, "../../../x"), "x");
  EXPECT_EQ(sys.state.CurDir, b);

  // a's descriptor leads to b, not back to the root the walk came from: the
  // removal stops there and b is not touched.
  sys.state.CurDir = 0;
  RemoveDirTree(sys, "a");
  EXPECT_NE(DirId("a"), 0);
  EXPECT_EQ(Names("b/**"), "F:keep");
  EXPECT_EQ(sys.state.CurDir, 0);
}

TEST_F(Damage, ARecordLoopInsideATreeEndsTheRemoval) {
  MakeDirs({"d", "d/s", "e"});
  MakeFile("e/f", "sibling");
  const std::int32_t d = DirId("d"), s = DirId("d/s");
  // A directory record inside s that carries d's own id.
  sys.state.CurDir = s;
  // AddRecord files the new record under CurDir, which is why CurDir is s here and goes back to
  // the root before the removal, whose path is relative to it.
  ASSERT_TRUE(AddRecord(sys, kDirListPath, "back", d));
  sys.state.CurDir = 0;
  // Going down through back leads to d again, so a removal that trusted the records would circle.
  // It has to end with d still listed, e untouched and no scratch file left in TEMP.
  RemoveDirTree(sys, "d");
  EXPECT_NE(DirId("d"), 0);
  EXPECT_EQ(Names("**"), "D:d D:e");
  EXPECT_EQ(Names("e/**"), "F:f");
  EXPECT_EQ(HostFileCount("TEMP"), 0);
}

TEST_F(Damage, AMissingDescriptorStopsTheRemovalInsteadOfSpinning) {
  MakeDirs({"d", "d/s", "e"});
  MakeFile("d/s/f", "inner");
  MakeFile("e/f", "sibling");
  // Going down uses the list records, so d/s can still be reached by path. Going up needs the
  // descriptor, and that is the step which now fails.
  RemoveHost(DescriptorPathOf(DirId("d/s")));
  RemoveDirTree(sys, "d");
  // The leaf's files went before the way back up failed; the records stay.
  EXPECT_EQ(Names("d/s/**"), "");
  EXPECT_EQ(Names("d/**"), "D:s");
  EXPECT_EQ(Names("**"), "D:d D:e");
  EXPECT_EQ(Names("e/**"), "F:f");
}

// The descriptor of s sends the way back up to e instead of d. If the removal carried on from
// there it would take e/f and e/inner, so it has to notice that it is not in the directory it came
// from and stop.
TEST_F(Damage, ADescriptorNamingAnotherParentNeverLeadsOutOfTheTree) {
  MakeDirs({"d", "d/s", "e", "e/inner"});
  MakeFile("e/f", "sibling");
  MakeFile("e/inner/g", "deeper");
  const std::int32_t s = DirId("d/s"), e = DirId("e");
  PutHostBytes(DescriptorPathOf(s), EncodeDirDescriptor({s, e, 0, "s"}));
  RemoveDirTree(sys, "d");
  EXPECT_EQ(Names("e/**"), "D:inner F:f");
  EXPECT_EQ(Names("e/inner/**"), "F:g");
  EXPECT_EQ(Names("**"), "D:d D:e");
}

TEST_F(Damage, ASharedIdThatNamesAnotherRecordStopsTheRemoval) {
  constexpr std::int32_t kShared = 0x777;
  ASSERT_TRUE(AddRecord(sys, kDirListPath, "t", kShared));
  MakeDirs({"d", "d/s"});
  const std::int32_t d = DirId("d"), s = DirId("d/s");
  // Give s the id of t, which comes first in the list.
  std::string list = HostBytes(kDirListPath);
  // The list holds t, d and s in that order, so s is the third record: 2 bytes of count, two
  // records of 272 bytes, then the offset of the id, 810 in all.
  list.replace(2 + 272 * 2 + kIdOffset, 4, Le32(kShared));
  PutHostBytes(kDirListPath, list);
  RemoveHost(DescriptorPathOf(s));
  // The shared descriptor names d as parent, so the climb out of s succeeds. The removal must then
  // be stopped by the id, which finds t first in the list.
  PutHostBytes(DescriptorPathOf(kShared), EncodeDirDescriptor({kShared, d, 0, "s"}));
  RemoveDirTree(sys, "d");
  EXPECT_NE(DirId("t"), 0) << "t, named by the shared id, is not removed from d";
  EXPECT_EQ(Names("d/**"), "D:s");
}

// The record outlives its content file. Reading through the host path gives no bytes and creates
// nothing, while opening by name reports size 0 and puts an empty content file back.
TEST_F(Damage, AContentFileThatIsGoneReadsAsEmpty) {
  MakeFile("f", "data");
  const std::int32_t id = FileId("f");
  RemoveHost(ContentPathOf(id));
  auto file = sys.files().Open(HostPathOf(sys, "f"), services::OpenMode::kInput);
  EXPECT_EQ(file.Read(10), "");
  EXPECT_EQ(HandleSize(OpenVFile(sys, "f", kKeepContent)), 0);
  EXPECT_TRUE(HostHas(ContentPathOf(id))) << "opening for appending made it again";
}

TEST_F(Damage, OrphanRecordsAreNeverReachedByRemovals) {
  constexpr std::int32_t kGone = 0x999;
  MakeFile("top", "t");
  // No directory has this id. Records added now get it as their parent, so no walk from the root
  // comes across them.
  sys.state.CurDir = kGone;
  ASSERT_TRUE(AddRecord(sys, kFileListPath, "orphan", 0x123));
  ASSERT_TRUE(AddRecord(sys, kDirListPath, "lost", 0x124));
  sys.state.CurDir = 0;
  EXPECT_EQ(Names("**"), "F:top");
  RemoveDirTree(sys, "**");
  RemoveFiles(sys, "**");
  EXPECT_EQ(Names("**"), "");
  // EntryById searches by id whatever the parent, and answers with the parent as four
  // little-endian bytes followed by the name. That makes it the way to see that both orphans
  // survived.
  EXPECT_EQ(EntryById(sys, 0x123, kFileKind), Le32(kGone) + "orphan");
  EXPECT_EQ(EntryById(sys, 0x124, kDirKind), Le32(kGone) + "lost");
}

}  // namespace
}  // namespace hlvfs_test
