/*
 * Damages a small store in one way at a time and checks that the tool's check command reports it
 * and that check --repair mends it. Each row of the main test rebuilds the store, proves it
 * healthy, plants its fault, and compares what can be reached before and after the repair. Faults
 * are planted partly through the store's own code and partly by rewriting its files on the host,
 * so they depend on the record layout and on the order in which the healthy store is made. Further
 * tests cover stores with nothing to mend.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tool_fixture.h"

namespace hlvfs_tool_test {
namespace {

using namespace hlvfs;

constexpr std::size_t kIdOffset = 264;  // of the id field within a record

class Check : public ToolTest {
 public:
  // A small healthy store: directories d and d/s, files d/f and top.
  void MakeHealthyStore() {
    // The order matters: d becomes record 0 of the folder list and d/s record 1, and the rows that
    // patch that list rely on these positions.
    MakeDir(sys, "d");
    MakeDir(sys, "d/s");
    for (const char* path : {"d/f", "top"}) {
      NewFile(sys, path);
      (void)AppendVFile(sys, "content", kNoEndCharacter, OpenVFile(sys, path, kEmptyFirst));
    }
  }

  // Overwrites bytes in place, behind the back of the store code; the file keeps its size as long
  // as the patch ends within it. Bytes that include a zero must come as a string with an explicit
  // length, or they would stop at the zero.
  void Patch(std::string_view relative, std::size_t offset, std::string_view bytes) {
    std::string all = ReadFile(Host(relative));
    all.replace(offset, bytes.size(), bytes);
    WriteFile(Host(relative), all);
  }

  // Every file the tool reaches from the root, by path, with its bytes.
  std::map<std::string, std::string> Reachable(const std::string& dir = "/", int depth = 0) {
    std::map<std::string, std::string> files;
    // Returning nothing here ends the walk when damaged records make a directory contain itself.
    // The healthy store needs depth 2 at most, for /d/s/.
    if (depth > 8) return files;  // a loop in the records
    std::istringstream listing(Run({"ls", dir}).out);
    for (std::string name; std::getline(listing, name);) {
      // ls marks a directory with a closing slash, which also makes the joined name a ready
      // prefix: "/" and "d/" give "/d/", then "f" gives "/d/f".
      if (name.ends_with('/')) {
        files.merge(Reachable(dir + name, depth + 1));
      } else {
        files[dir + name] = Run({"cat", dir + name}).out;
      }
    }
    return files;
  }

  // Ids are looked up through the store's own records, so a plant has to fetch the ones it needs
  // before it damages those records.
  std::int32_t Dir(std::string_view path) { return IdOf(path, kDirKind); }
  std::int32_t File(std::string_view path) { return IdOf(path, kFileKind); }
};

TEST_F(Check, FindsEachPlantedFault) {
  using Plant = std::function<void(Check&)>;
  struct Case {
    const char* what;
    Plant plant;
    std::string line;  // a part of the line check must print
    // A file that only the repair makes reachable again, at this path.
    const char* recovered = nullptr;
  };
  const Case cases[] = {
      {"content file gone", [](Check& t) { fs::remove(t.Host(ContentPathOf(t.File("d/f")))); },
       "file \".../d/f\""},
      {"content file gone (the reason)",
       [](Check& t) { fs::remove(t.Host(ContentPathOf(t.File("top")))); }, ".HFF is missing"},
      {"descriptor gone", [](Check& t) { fs::remove(t.Host(DescriptorPathOf(t.Dir("d/s")))); },
       "directory \".../d/s\""},
      {"descriptor with another parent",
       [](Check& t) {
         // The record of s names d as its parent while this descriptor says 0; id and name still
         // agree, so the parent is what differs.
         const std::int32_t s = t.Dir("d/s");
         WriteFile(t.Host(DescriptorPathOf(s)), EncodeDirDescriptor({s, 0, 0, "s"}));
       },
       "its descriptor disagrees with the record: parent 00000000"},
      {"descriptor with another name",
       [](Check& t) {
         const std::int32_t d = t.Dir("d");
         // Parent 0 is right for d, which lies in the root, so just the name differs.
         WriteFile(t.Host(DescriptorPathOf(d)), EncodeDirDescriptor({d, 0, 0, "e"}));
       },
       "name \"e\" (the record: \"d\")"},
      {"descriptor cut short",
       [](Check& t) { WriteFile(t.Host(DescriptorPathOf(t.Dir("d"))), "\x02\x05\x01"); },
       "is damaged (too short or a wrong magic)"},
      {"parent that does not exist",
       [](Check& t) {
         // AddRecord files the new record under the current directory, so pointing that at an id
         // nobody has makes an orphan. It is set back to 0 afterwards because `sys` goes on being
         // used for lookups and for the next rows.
         t.sys.state.CurDir = 0x999;
         (void)AddRecord(t.sys, kFileListPath, "orphan", 0x123);
         // With its content file in place, the orphan's one fault is its parent.
         WriteFile(t.Host(ContentPathOf(0x123)), "");
         t.sys.state.CurDir = 0;
       },
       "its parent 00000999 does not exist", "/Recovered/orphan"},
      {"two directories of one name",
       [](Check& t) {
         (void)AddRecord(t.sys, kDirListPath, "d", 0x456);
         // The second d gets a matching descriptor, so that the shared name is the fault and not a
         // missing file.
         WriteFile(t.Host(DescriptorPathOf(0x456)), EncodeDirDescriptor({0x456, 0, 0, "d"}));
       },
       "2 directories are named \"d\" in \".../\""},
      {"two files of one name",
       [](Check& t) {
         t.sys.state.CurDir = t.Dir("d");
         (void)AddRecord(t.sys, kFileListPath, "f", 0x457);
         WriteFile(t.Host(ContentPathOf(0x457)), "");
         t.sys.state.CurDir = 0;
       },
       "2 files are named \"f\" in \".../d/\""},
      {"a count beyond the file",
       [](Check& t) { t.Patch(kDirListPath, 0, std::string("\x05\x00", 2)); },
       "HLVFS/DirList.hfd: the count says 5 records but the file holds 2"},
      {"a negative count", [](Check& t) { t.Patch(kFileListPath, 0, std::string("\xFE\xFF", 2)); },
       "HLVFS/FileList.hff: the count -2 is negative"},
      {"a blank record within the count",
       [](Check& t) {
         std::string list = ReadFile(t.Host(kFileListPath));
         // 272 zero bytes are one whole record. The count goes up to 3 with it, which puts the
         // blank record, number 2 counting from 0, inside the counted range.
         list += std::string(1 + 271, '\0');
         list.replace(0, 2, std::string("\x03\x00", 2));
         WriteFile(t.Host(kFileListPath), list);
       },
       "HLVFS/FileList.hff record 2 is blank"},
      {"a content file no record names",
       [](Check& t) { WriteFile(t.Host("HLVFS/0000ABCD.HFF"), "stray"); },
       "content file HLVFS/0000ABCD.HFF belongs to no file"},
      {"a descriptor no record names",
       [](Check& t) { WriteFile(t.Host("HLVFS/0000ABCD.HFD"), "stray"); },
       "descriptor HLVFS/0000ABCD.HFD belongs to no directory"},
      {"a parent chain that loops",
       [](Check& t) {
         // s becomes its own parent's parent: d's record points at s.
         const std::int32_t s = t.Dir("d/s");
         // The list starts with a 2-byte count and the parent field lies 260 bytes into a record,
         // so this is the parent of record 0, d. As s already has d for its parent, the two now
         // form a loop cut off from the root, with d/f inside it.
         t.Patch(kDirListPath, 2 + 260, std::string(Int32Bytes(s)));
       },
       "its parent chain loops", "/Recovered/d/f"},
      {"two directories with one id",
       [](Check& t) {
         const std::int32_t d = t.Dir("d");
         // Skips the count and record 0 to reach the id of record 1, d/s, at 2 + 272 + 264 = 538.
         t.Patch(kDirListPath, 2 + 272 + kIdOffset, Int32Bytes(d));
       },
       "2 directories share the id"},
      {"a file list count of -1",
       [](Check& t) { t.Patch(kFileListPath, 0, std::string("\xFF\xFF", 2)); },
       "HLVFS/FileList.hff: the count -1 is negative", "/top"},
      {"a file list count of 32767",
       [](Check& t) { t.Patch(kFileListPath, 0, std::string("\xFF\x7F", 2)); },
       "HLVFS/FileList.hff: the count says 32767 records"},
      {"a folder list count of 32767",
       [](Check& t) { t.Patch(kDirListPath, 0, std::string("\xFF\x7F", 2)); },
       "HLVFS/DirList.hfd: the count says 32767 records"},
      {"a folder list count too small",
       [](Check& t) { t.Patch(kDirListPath, 0, std::string("\x01\x00", 2)); },
       "belongs to no directory", "/d/s/"},
      {"the folder list gone", [](Check& t) { fs::remove(t.Host(kDirListPath)); },
       "descriptor HLVFS/", "/d/f"},
      {"the folder list emptied",
       [](Check& t) {
         // Zeros of the same length clear the count as well as the records. The descriptors stay,
         // and they still hold the directories' names.
         WriteFile(t.Host(kDirListPath), std::string(ReadFile(t.Host(kDirListPath)).size(), '\0'));
       },
       "belongs to no directory", "/d/f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh healthy store for every row.
    fs::remove_all(Host("HLVFS"));
    sys.files().MakeFolder("HLVFS");
    MakeHealthyStore();
    // Without a clean result here, a fault reported later could not be put down to the plant.
    const Result healthy = Run({"check"});
    ASSERT_EQ(healthy.status, 0) << healthy.out;
    ASSERT_EQ(healthy.out, "");
    c.plant(*this);
    const Result damaged = Run({"check"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find(c.line), std::string::npos) << damaged.out;

    // The repair says what it did and leaves a store check finds sound, with
    // every file that was reachable still there with its bytes.
    const auto by_id = [this](const std::map<std::string, std::string>& files) {
      std::map<std::int32_t, std::string> ids;
      // Turns "/d/f" into ".../d/f" for the lookup. Files are compared by id because a repair may
      // move or rename them, as with the orphan that ends up in /Recovered.
      for (const auto& [path, bytes] : files) ids[File(".../" + path.substr(1))] = bytes;
      return ids;
    };
    // Taken after the damage, so it asks the repair to keep what could still be reached. What the
    // damage itself cut off is covered by `recovered`.
    const auto before = by_id(Reachable());
    const Result repaired = Run({"check", "--repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.out;
    EXPECT_TRUE(repaired.out.starts_with("repaired: ")) << repaired.out;
    // A second, separate check, so the repair's own report of success is not taken at its word.
    const Result after = Run({"check"});
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out, "");
    const auto reachable = Reachable();
    const auto reachable_ids = by_id(reachable);
    for (const auto& [id, bytes] : before) {
      // Ends the test on a lost file, since at() on the next line would throw for a missing id.
      ASSERT_EQ(reachable_ids.count(id), 1u) << HexId(id) << " is no longer reachable";
      EXPECT_EQ(reachable_ids.at(id), bytes) << HexId(id);
    }
    // Reachable lists files only, so an empty directory such as /d/s/ never appears in it and has
    // to be asked for with ls.
    if (c.recovered != nullptr && std::string_view(c.recovered).ends_with('/')) {
      EXPECT_EQ(Run({"ls", c.recovered}).status, 0) << c.recovered;
    } else if (c.recovered != nullptr) {
      EXPECT_EQ(reachable.count(c.recovered), 1u) << c.recovered << " in " << Run({"ls", "/"}).out;
    }
  }
}

TEST_F(Check, AnEmptyOrFreshStoreIsConsistent) {
  EXPECT_EQ(Run({"check"}).status, 0) << "no lists at all";
  MakeDir(sys, "x");
  // Unlike the first check, this one meets a store that has held a directory and lost it again; no
  // leftover may be reported.
  RemoveDirTree(sys, "x");
  const Result result = Run({"check"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace hlvfs_tool_test

namespace hlvfs_tool_test {
namespace {

TEST_F(Check, RepairAsksForItsOwnWordAndMendsNothingInASoundStore) {
  // Status 2 is for a command line that is not understood, apart from 1 for faults found. An
  // unknown option and a surplus argument both count as that.
  EXPECT_EQ(Run({"check", "--mend"}).status, 2);
  EXPECT_EQ(Run({"check", "--repair", "x"}).status, 2);
  MakeDir(sys, "d");
  NewFile(sys, "d/f");
  const std::string store = StoreSnapshot();
  const Result result = Run({"check", "--repair"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  // A silent rewrite would pass the two checks above, so the store itself is compared too.
  EXPECT_EQ(StoreSnapshot(), store);
}

}  // namespace
}  // namespace hlvfs_tool_test
