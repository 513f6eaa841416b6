/*
 * Checks how virtual files are opened, written, replaced, imported, copied and removed, singly or
 * as whole trees. A virtual file is a record in the file list plus a host content file found by
 * its id, and the tests look at both sides: names through listings, bytes through the host path.
 * Writes are threaded through a text handle, where each call returns the handle to pass to the
 * next one. Bulk removals go through scratch listings in TEMP, so several tests also check that
 * none is left there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "store_fixture.h"

namespace hlvfs_test {
namespace {

using namespace hlvfs;

// Every byte value, repeated to the length asked for.
std::string Pattern(std::size_t length) {
  std::string out(length, '\0');
  // 7 is odd, so each run of 256 positions holds each byte value once, and i / 256 shifts every
  // run by one against the run before. Byte 0 is 0 and byte 4096 is 16, so a chunk that is
  // repeated, lost or swapped shows up in a comparison. The pattern starts over after 65536 bytes.
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return out;
}

class Files : public StoreTest {
 protected:
  // The host file behind virtual file "f" (0 when there is none): the same
  // inode means the file was written over, a new one that it was replaced.
  ino_t Inode() {
    struct stat info {};
    return ::stat(HostPath(HostPathOf(sys, "f")).c_str(), &info) == 0 ? info.st_ino : 0;
  }
};

TEST_F(Files, HandlesCarryIdModeSizeAndPosition) {
  NewFile(sys, "f");
  const std::int32_t id = FileId("f");
  VFileHandle handle = OpenVFile(sys, "f", kEmptyFirst);
  // A handle is 25 characters: 8 for the id, 1 for the mode, 8 for the size and 8 for the
  // position, which starts at 1.
  EXPECT_EQ(handle, HexId(id) + "1" + "00000000" + "00000001");
  handle = AppendVFile(sys, "ab", kNoEndCharacter, handle);
  handle = AppendVFile(sys, "c", kNoEndCharacter, handle);
  EXPECT_EQ(handle.size(), kHandleSize);
  EXPECT_EQ(handle.substr(0, 9), HexId(id) + "1");
  EXPECT_EQ(handle.substr(9, 8), "00000003");
  EXPECT_EQ(HandleSize(handle), 3);
  EXPECT_EQ(HostBytes(ContentPathOf(id)), "abc");

  // Reopened keeping the content, the size is there from the start.
  EXPECT_EQ(HandleSize(OpenVFile(sys, "f", kKeepContent)), 3);
  EXPECT_EQ(HostBytes(ContentPathOf(id)), "abc");
  // Opening with kEmptyFirst cuts the content at once, before anything is written.
  EXPECT_EQ(HandleSize(OpenVFile(sys, "f", kEmptyFirst)), 0);
  EXPECT_EQ(HostBytes(ContentPathOf(id)), "");
}

// The end character is stored and counted, so x with 13 makes 2 bytes. Code 0 is a real character
// too and adds a zero byte even to empty data; leaving it out takes kNoEndCharacter.
TEST_F(Files, AnEndCharacterFollowsTheData) {
  NewFile(sys, "f");
  VFileHandle handle = OpenVFile(sys, "f", kEmptyFirst);
  handle = AppendVFile(sys, "x", 13, handle);
  EXPECT_EQ(HandleSize(handle), 2);
  handle = AppendVFile(sys, "", 0, handle);
  EXPECT_EQ(HostBytes(HostPathOf(sys, "f")), std::string("x\r\0", 3));
}

TEST_F(Files, WriteVFileAtOverwritesInPlaceAndExtendsPastTheEnd) {
  MakeFile("f", "0123456789");
  VFileHandle handle = OpenVFile(sys, "f", kKeepContent);
  // Positions count from 1, so this covers the characters 0 to 3 and the size stays 10.
  handle = WriteVFileAt(sys, "abcd", 1, handle);
  EXPECT_EQ(HandleSize(handle), 10);
  EXPECT_EQ(HostBytes(HostPathOf(sys, "f")), "abcd456789");
  // Position 10 is the last existing character: X replaces the 9, Y is added behind it and the
  // size becomes 11.
  handle = WriteVFileAt(sys, "XY", 10, handle);
  EXPECT_EQ(HandleSize(handle), 11);
  EXPECT_EQ(HostBytes(HostPathOf(sys, "f")), "abcd45678XY");
}

TEST_F(Files, OpenVFileAnswersFNFAndKeepsCurDir) {
  MakeDirs({"a"});
  MakeFile("a/f", "x");
  const std::int32_t a = DirId("a");
  sys.state.CurDir = a;
  struct Case {
    const char* path;
    bool found;
  };
  // CurDir is a, so a plain f is found there, while .../f looks in the root, which has none.
  // CurDir has to come back to a after a failed walk as well.
  const Case cases[] = {
      {"f", true}, {".../a/f", true}, {"g", false}, {"nowhere/f", false}, {".../f", false},
  };
  for (const auto& c : cases) {
    const VFileHandle handle = OpenVFile(sys, c.path, kKeepContent);
    EXPECT_EQ(handle == "FNF", !c.found) << c.path;
    EXPECT_EQ(sys.state.CurDir, a) << c.path;
  }
  // A handle that names no file writes nothing anywhere.
  const int host_files = HostFileCount("HLVFS");
  // The failure text is itself accepted as a handle and returned unchanged, so a caller that did
  // not check the open loses its data but creates no file.
  EXPECT_EQ(AppendVFile(sys, "lost", kNoEndCharacter, "FNF"), "FNF");
  EXPECT_EQ(HostFileCount("HLVFS"), host_files);
}

TEST_F(Files, NewFileLeavesAnExistingFileAndMakesAnEmptyContentFile) {
  MakeFile("f", "keep");
  NewFile(sys, "f");
  EXPECT_EQ(HostBytes(HostPathOf(sys, "f")), "keep");
  NewFile(sys, "g");
  const std::int32_t g = FileId("g");
  ASSERT_NE(g, 0);
  EXPECT_TRUE(HostHas(ContentPathOf(g)));
  EXPECT_EQ(HostBytes(ContentPathOf(g)), "");
}

// A path ending in a slash stands for all files of that directory. The call is made from e, which
// has a file called one as well, to show that the walk into d decides what goes and not CurDir.
TEST_F(Files, RemoveFilesOfADirectoryPathTakesEveryFileAndNoDirectory) {
  MakeDirs({"d", "d/sub", "e"});
  MakeFile("d/one", "1");
  MakeFile("d/two", "2");
  MakeFile("e/one", "other");
  MakeFile("top", "t");
  const std::int32_t one = FileId("d/one"), two = FileId("d/two");
  const std::int32_t saved = DirId("e");
  sys.state.CurDir = saved;
  RemoveFiles(sys, ".../d/");
  EXPECT_EQ(sys.state.CurDir, saved);
  EXPECT_EQ(Names(".../d/**"), "D:sub");
  EXPECT_FALSE(HostHas(ContentPathOf(one)));
  EXPECT_FALSE(HostHas(ContentPathOf(two)));
  EXPECT_EQ(Names(".../e/**"), "F:one");
  EXPECT_EQ(Names(".../**"), "D:d D:e F:top");
  EXPECT_EQ(HostFileCount("TEMP"), 0) << "the scratch listing is gone";
}

TEST_F(Files, RemoveFilesByMaskTakesOnlyTheMatches) {
  for (const char* name : {"a.txt", "b.txt", "c.dat"}) MakeFile(name, name);
  RemoveFiles(sys, "*.txt");
  EXPECT_EQ(Names("**"), "F:c.dat");
  // A directory that does not exist and a mask without a match both end quietly, and neither
  // leaves its scratch listing behind.
  RemoveFiles(sys, "nowhere/*");
  RemoveFiles(sys, "zz*");
  EXPECT_EQ(Names("**"), "F:c.dat");
  EXPECT_EQ(HostFileCount("TEMP"), 0);
}

// A missing content file must not keep the record alive, and the removal must not create the
// content again on its way.
TEST_F(Files, RemoveFilesStillRemovesARecordWhoseContentIsGone) {
  MakeFile("gone", "x");
  const std::int32_t id = FileId("gone");
  RemoveHost(ContentPathOf(id));
  RemoveFiles(sys, "gone");
  EXPECT_EQ(FileId("gone"), 0);
  EXPECT_FALSE(HostHas(ContentPathOf(id)));
}

TEST_F(Files, RemoveDirTreeTakesTheWholeTreeAndLeavesItsSiblings) {
  MakeDirs({"d", "d/s", "e"});
  MakeFile("d/s/f", "deep");
  MakeFile("g", "sibling");
  // The ids are taken beforehand because the paths no longer resolve after the removal. Looking
  // them up by id afterwards also shows records that were merely cut off from the tree.
  const std::int32_t d = DirId("d"), s = DirId("d/s"), f = FileId("d/s/f");
  RemoveDirTree(sys, "d");
  EXPECT_EQ(DirId("d"), 0);
  EXPECT_EQ(EntryById(sys, s, kDirKind), "");
  EXPECT_EQ(EntryById(sys, f, kFileKind), "");
  EXPECT_FALSE(HostHas(DescriptorPathOf(d)));
  EXPECT_FALSE(HostHas(DescriptorPathOf(s)));
  EXPECT_FALSE(HostHas(ContentPathOf(f)));
  EXPECT_EQ(Names("**"), "D:e F:g");
  EXPECT_EQ(HostFileCount("TEMP"), 0) << "RMDIR1, RMDIR and the file listings are gone";
}

// Needs several descents and climbs: a2 has a child of its own, its sibling a1 is empty, and files
// lie at different depths. keep/d shares its name with the removed directory and must stay.
TEST_F(Files, RemoveDirTreeGoesDepthFirstThroughAWiderTree) {
  MakeDirs({"d", "d/a", "d/a/a1", "d/a/a2", "d/a/a2/x", "d/b", "keep", "keep/d"});
  MakeFile("d/a/a2/x/f", "1");
  MakeFile("d/a/f", "2");
  MakeFile("d/b/f", "3");
  MakeFile("keep/d/f", "4");
  RemoveDirTree(sys, "d");
  EXPECT_EQ(Names("**"), "D:keep");
  EXPECT_EQ(Names("keep/d/**"), "F:f");
  // Only keep, keep/d and the file of keep/d are left in the lists.
  EXPECT_EQ(HostBytes(kDirListPath).substr(0, 2), Le16(2));
  EXPECT_EQ(HostBytes(kFileListPath).substr(0, 2), Le16(1));
  // The two lists, two descriptors and one content file.
  EXPECT_EQ(HostFileCount("HLVFS"), 5);
}

// The mask x* applies inside sub, so sub/x1 and sub/x2 go while the x1 in the root stays. When the
// directory part is missing nothing is removed, rather than the mask being tried in CurDir.
TEST_F(Files, RemoveDirTreeWithADirectoryPartStaysInThatDirectory) {
  MakeDirs({"sub", "sub/x1", "sub/x2", "sub/y", "x1"});
  const std::int32_t y = DirId("sub/y");
  sys.state.CurDir = y;
  RemoveDirTree(sys, ".../sub/x*");
  EXPECT_EQ(sys.state.CurDir, y);
  EXPECT_EQ(Names(".../sub/**"), "D:y");
  EXPECT_EQ(Names(".../**"), "D:sub D:x1");
  RemoveDirTree(sys, "nowhere/x*");
  EXPECT_EQ(Names(".../**"), "D:sub D:x1");
}

// OverwriteVFile leaves what ReplaceVFile leaves, but writes an existing
// content file over where it stands: the host file stays the same file.
TEST_F(Files, OverwriteVFileWritesAnExistingFileInPlace) {
  struct Case {
    const char* what;
    std::string before;  // the file's content first; empty: no file
    std::string after;
  };
  const Case cases[] = {
      {"shorter than before", Pattern(5000), "short"},
      {"longer than before", "ab", Pattern(9000)},
      {"emptied", "abc", ""},
      {"made", "", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the file of the row before, so a row with empty old content really starts without one
    // and OverwriteVFile has to create it.
    RemoveFiles(sys, "f");
    if (!c.before.empty()) MakeFile("f", c.before);
    const auto inode_before = Inode();
    EXPECT_TRUE(OverwriteVFile(sys, "f", c.after));
    EXPECT_EQ(HostBytes(HostPathOf(sys, "f")), c.after);
    if (!c.before.empty()) {
      // Keeping the inode means old bytes are not dropped by themselves: going from 5000 bytes to
      // 5 also needs the file cut to its new length.
      EXPECT_EQ(Inode(), inode_before) << "written over, not replaced";
    }
    EXPECT_EQ(Names("**"), "F:f");
  }
  EXPECT_FALSE(OverwriteVFile(sys, "nowhere/f", "x"));
}

// ReplaceVFile leaves a content file that already holds the new bytes as it
// is, and replaces every other: bytes that differ anywhere, in length or
// past the first piece compared, still land.
TEST_F(Files, ReplaceVFileLeavesOnlyAFileHoldingTheSameBytes) {
  std::string late_difference = Pattern(200000);
  // Flips one bit at offset 150000 of 200000, so a comparison that looked at the length or the
  // beginning alone would take the two for equal.
  late_difference[150000] ^= 1;
  struct Case {
    const char* what;
    // Empty here means a file without content, since MakeFile runs for each row; in the test above
    // it meant no file at all.
    std::string before;
    std::string after;
    bool left;  // the host file is the one that was there
  };
  const Case cases[] = {
      {"the same bytes", "same bytes", "same bytes", true},
      {"the same long bytes", Pattern(200000), Pattern(200000), true},
      {"both empty", "", "", true},
      {"one byte differs", "abcdef", "abcdeX", false},
      {"a byte differs past the first pieces", Pattern(200000), late_difference, false},
      {"a prefix of the old bytes", "abcdef", "abc", false},
      {"longer than the old bytes", "abc", "abcdef", false},
      {"emptied", "abc", "", false},
      {"filled", "", "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFiles(sys, "f");
    MakeFile("f", c.before);
    const auto inode_before = Inode();
    EXPECT_TRUE(ReplaceVFile(sys, "f", c.after));
    EXPECT_EQ(HostBytes(HostPathOf(sys, "f")), c.after);
    // An unchanged inode is how the test sees that nothing was written; in the other rows a new
    // host file has taken the old one's place.
    EXPECT_EQ(Inode() == inode_before, c.left);
    EXPECT_EQ(Names("**"), "F:f");
  }
}

TEST_F(Files, ImportReplacesTheContentInChunksOf4096) {
  PutHostBytes("TEMP/BIG", Pattern(10000));
  std::vector<std::size_t> chunks;
  ImportHostFile(sys, "TEMP/big", "copy",
                 [&chunks](std::size_t bytes) { chunks.push_back(bytes); });
  // 10000 bytes arrive as 4096 + 4096 + 1808, and the callback is told the size of each chunk.
  EXPECT_EQ(chunks, (std::vector<std::size_t>{4096, 4096, 1808}));
  EXPECT_EQ(HostBytes(HostPathOf(sys, "copy")), Pattern(10000));

  PutHostBytes("TEMP/SMALL", "short");
  ImportHostFile(sys, "TEMP/small", "copy");
  EXPECT_EQ(HostBytes(HostPathOf(sys, "copy")), "short");
  EXPECT_EQ(Names("**"), "F:copy");

  PutHostBytes("TEMP/EMPTY", "");
  chunks.clear();
  ImportHostFile(sys, "TEMP/empty", "copy",
                 [&chunks](std::size_t bytes) { chunks.push_back(bytes); });
  // An empty source has no chunk to report, yet the target still has to be emptied.
  EXPECT_TRUE(chunks.empty());
  EXPECT_EQ(HostBytes(HostPathOf(sys, "copy")), "");
}

TEST_F(Files, ImportOfAMissingHostFileOrIntoAMissingDirectoryDoesNothing) {
  ImportHostFile(sys, "TEMP/none", "copy");
  EXPECT_EQ(FileId("copy"), 0);
  PutHostBytes("TEMP/THERE", "x");
  ImportHostFile(sys, "TEMP/there", "nowhere/copy");
  // Neither call may create the file list: the first has no source to read, the second no
  // directory to put the file in.
  EXPECT_FALSE(HostHas(kFileListPath));
}

TEST_F(Files, CopyHostFileCopiesInChunksAndReportsEach) {
  PutHostBytes("ARR/SOURCE.ARR", Pattern(9000));
  // The target begins longer than the source, so a copy that did not shorten it would leave 11000
  // old bytes at the end.
  PutHostBytes("ARR/TARGET.ARR", Pattern(20000));
  std::vector<std::size_t> chunks;
  CopyHostFile(sys, "ARR/source.Arr", "ARR/target.Arr",
               [&chunks](std::size_t bytes) { chunks.push_back(bytes); });
  EXPECT_EQ(chunks, (std::vector<std::size_t>{4096, 4096, 808}));
  EXPECT_EQ(HostBytes("ARR/TARGET.ARR"), Pattern(9000));

  // Across the copy's blocks the chunks are told as before: full ones, then
  // what is left.
  struct Case {
    std::size_t size;
    std::size_t full_chunks, last_chunk;
  };
  // The rows sit at and just past the block boundaries. In the last one the 5000 bytes after two
  // blocks make one more full chunk and a rest of 904. The sums need the block size to be a
  // multiple of the chunk size.
  const Case rows[] = {
      {0, 0, 0},
      {kChunkSize, 1, 0},
      {kCopyBlockSize, kCopyBlockSize / kChunkSize, 0},
      {kCopyBlockSize + 1, kCopyBlockSize / kChunkSize, 1},
      {2 * kCopyBlockSize + 5000, 2 * kCopyBlockSize / kChunkSize + 1, 5000 - kChunkSize},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.size);
    PutHostBytes("ARR/SOURCE.ARR", Pattern(row.size));
    std::vector<std::size_t> told;
    CopyHostFile(sys, "ARR/source.Arr", "ARR/target.Arr",
                 [&told](std::size_t bytes) { told.push_back(bytes); });
    std::vector<std::size_t> expected(row.full_chunks, kChunkSize);
    // A last chunk of 0 means the size divides evenly, and no closing report of zero bytes is
    // expected.
    if (row.last_chunk != 0) expected.push_back(row.last_chunk);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(HostBytes("ARR/TARGET.ARR"), Pattern(row.size));
  }
  // Gives the target known bytes again, as the loop left the pattern of its last row there.
  PutHostBytes("ARR/SOURCE.ARR", Pattern(9000));
  CopyHostFile(sys, "ARR/source.Arr", "ARR/target.Arr");

  CopyHostFile(sys, "ARR/none", "ARR/target.Arr");
  EXPECT_EQ(HostBytes("ARR/TARGET.ARR"), Pattern(9000)) << "a missing source leaves the target";
}

}  // namespace
}  // namespace hlvfs_test
