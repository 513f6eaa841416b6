/*
 * Checks how paths resolve against the directory tree of a fresh store. The fixture makes four
 * directories and keeps their ids. Each test sets sys.state.CurDir, makes its calls and then
 * checks CurDir as well, because WalkPath and ParentDir move it while HostPathOf must leave it as
 * it was.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace hlvfs_test {
namespace {

using namespace hlvfs;

class Paths : public StoreTest {
 protected:
  // Parents stand before their children, because MakeDirs makes the paths one by one. An id of 0
  // means not found but also reads as the root, so the asserts stop a test whose nested
  // directories are missing.
  void SetUp() override {
    MakeDirs({"Halvo", "Halvo/system", "a", "a/b"});
    halvo = DirId("Halvo");
    system = DirId("Halvo/system");
    a = DirId("a");
    b = DirId("a/b");
    ASSERT_NE(system, 0);
    ASSERT_NE(b, 0);
  }
  std::int32_t halvo = 0, system = 0, a = 0, b = 0;
};

TEST_F(Paths, WalkPathLeavesCurDirAtTheLeafsDirectory) {
  // Directories are named by their path from the root, "" being the root.
  struct Case {
    const char* path;
    const char* start;
    const char* leaf;
    const char* end;
  };
  // A failed walk puts CurDir back where it started: "a/b/nothing/x" passes a and b, then gives
  // DNF with CurDir at the root again.
  const Case cases[] = {
      {".../Halvo/system/x", "a/b", "x", "Halvo/system"},
      {"a/b", "", "b", "a"},  // b exists or not, it is the leaf
      {"a/nothing", "", "nothing", "a"},
      {"nothing/x", "Halvo", "DNF", "Halvo"},
      {"../x", "", "x", ""},
      {"/x", "a", "DNF", "a"},
      {".../x", "a", "x", ""},
      {"a/", "", "", "a"},
      {"", "a/b", "", "a/b"},
      {"halvo/x", "", "DNF", ""},
      {"a//x", "", "DNF", ""},
      {"../x", "a/b", "x", "a"},
      {"../../../x", "a/b", "x", ""},
      {"Halvo/../a/b/x", "", "x", "a/b"},
      {"a/b/nothing/x", "", "DNF", ""},
      {"...", "a", "...", "a"},  // a leaf is never interpreted
      {"a/..", "", "..", "a"},
  };
  for (const auto& c : cases) {
    // The root has no entry to look up; it is CurDir 0.
    sys.state.CurDir = *c.start ? DirId(c.start) : 0;
    EXPECT_EQ(WalkPath(sys, c.path), c.leaf) << "path \"" << c.path << "\"";
    EXPECT_EQ(sys.state.CurDir, *c.end ? DirId(c.end) : 0) << "path \"" << c.path << "\"";
  }
}

TEST_F(Paths, WithoutADirectoryListOnlyRootParentAndLeafResolve) {
  // No name can be looked up now, but "..." and ".." still work.
  RemoveHost("HLVFS/DirList.hfd");
  sys.state.CurDir = 0;
  EXPECT_EQ(WalkPath(sys, "a/x"), "DNF");
  EXPECT_EQ(WalkPath(sys, ".../../x"), "x");
  EXPECT_EQ(sys.state.CurDir, 0);
}

TEST_F(Paths, ParentDirFollowsTheDescriptorAndStopsAtTheRoot) {
  sys.state.CurDir = b;
  ParentDir(sys);
  EXPECT_EQ(sys.state.CurDir, a);
  ParentDir(sys);
  EXPECT_EQ(sys.state.CurDir, 0);
  ParentDir(sys);
  EXPECT_EQ(sys.state.CurDir, 0);
}

TEST_F(Paths, HostPathOfNamesTheContentFileOrTheHostPath) {
  MakeFile("a/f", "data");
  const std::int32_t f = FileId("a/f");
  sys.state.CurDir = system;
  struct Case {
    const char* path;
    std::string host;
  };
  // A path that finds no file gives the name made from id 0, not an error.
  const Case cases[] = {
      {"FAT:TEMP/LS.lst", "TEMP/LS.lst"},
      {".../a/f", "HLVFS/" + HexId(f) + ".HFF"},
      {".../a/missing", "HLVFS/00000000.HFF"},
      {"nothing/f", "HLVFS/00000000.HFF"},
      {"f", "HLVFS/00000000.HFF"},  // no f in Halvo/system
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostPathOf(sys, c.path), c.host) << c.path;
    EXPECT_EQ(sys.state.CurDir, system) << c.path;
  }
  EXPECT_EQ(HostBytes(HostPathOf(sys, ".../a/f")), "data");
}

}  // namespace
}  // namespace hlvfs_test
