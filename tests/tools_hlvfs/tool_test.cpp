/*
 * Calls the hlvfs command line directly in the test process, on a session's installation folder,
 * and checks exit status, printed text and what remains in the store. Most tests build their store
 * with the same mkdir and put commands that they test, and an ASSERT stops a test whose setup
 * failed. The fixture's own system on the same folder gives a second view: it locates host files
 * to damage and reads entry records back. Status 0 means success, 1 a command that failed, and 2 a
 * command line that could not be used.
 */
#include <gtest/gtest.h>

#include "support/file_size_limit.h"
#include "tool_fixture.h"

namespace hlvfs_tool_test {
namespace {

using namespace hlvfs;

// RunBare passes the arguments as they are, while Run would put -C and a folder in front and hide
// cases such as the empty command line.
TEST(ToolCommandLine, UsageAndItsErrors) {
  const Result help = ToolTest::RunBare({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: hlvfs [-C DIR] COMMAND"), std::string::npos);
  EXPECT_EQ(ToolTest::RunBare({"ls", "--help"}).status, 0);

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The cases cover a missing command, an unknown one, an unknown option, an option without its
  // value, and too few or too many arguments.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"-x", "ls"}, "unknown option -x"},
      {{"-C"}, "-C needs a folder"},
      {{"mkdir"}, "wrong number of arguments for mkdir"},
      {{"put", "a"}, "wrong number of arguments for put"},
      {{"check", "x"}, "wrong number of arguments for check"},
  };
  for (const auto& c : cases) {
    const Result result = ToolTest::RunBare(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // One newline means the error is a single line, with no usage text after it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.message;
  }
}

class Tool : public ToolTest {};

// Two different failures share the start of their message: a folder that exists but has no HLVFS
// folder in it, and a folder that does not exist at all.
TEST_F(Tool, AFolderWithoutItsStoreIsNoInstallation) {
  const fs::path bare = session.root / "bare";
  fs::create_directory(bare);
  const Result no_store = RunBare({"-C", bare.string(), "ls"});
  EXPECT_EQ(no_store.status, 1);
  EXPECT_NE(no_store.err.find("no installation folder: it has no HLVFS folder"), std::string::npos)
      << no_store.err;
  const Result missing = RunBare({"-C", (session.root / "none").string(), "ls"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no installation folder: "), std::string::npos) << missing.err;
}

// The directory "later" is made after a.txt is put, yet it is listed before it. So directories
// come first whatever the order of creation, and among themselves they keep that order: "sub"
// before "later", which is not alphabetical.
TEST_F(Tool, LsListsDirectoriesThenFilesWithDirectoriesMarked) {
  ASSERT_EQ(Run({"mkdir", "/docs"}).status, 0);
  ASSERT_EQ(Run({"mkdir", "docs/sub"}).status, 0);
  WriteFile(session.root / "a.txt", "a");
  // The target ends in a slash, so the entry takes its name from the host file: a.txt.
  ASSERT_EQ(Run({"put", (session.root / "a.txt").string(), "/docs/"}).status, 0);
  // The path starts at "...", which the listings below show to be the root, so this directory
  // lands next to "sub" in /docs.
  ASSERT_EQ(Run({"mkdir", ".../docs/later"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // Several spellings must reach the same directory: with or without a leading or trailing slash,
  // or by way of "..". A pattern or a file name lists just what matches, and an empty directory is
  // a success with no output.
  const Case cases[] = {
      {{"ls"}, "docs/\n"},
      {{"ls", "/"}, "docs/\n"},
      {{"ls", "..."}, "docs/\n"},
      {{"ls", "/docs"}, "sub/\nlater/\na.txt\n"},
      {{"ls", "docs/"}, "sub/\nlater/\na.txt\n"},
      {{"ls", "/docs/sub/.."}, "sub/\nlater/\na.txt\n"},
      {{"ls", "/docs/l*"}, "later/\n"},
      {{"ls", "/docs/a.txt"}, "a.txt\n"},
      {{"ls", "/docs/sub"}, ""},
  };
  for (const auto& c : cases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, 0) << c.args.back() << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.args.back();
  }
  const Result missing = Run({"ls", "/nothing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "hlvfs: no such file or directory: /nothing\n");
}

// Halvo and Halvo/system get access 11 and flag 1; the other entries get 12 and 0. The case
// plain/system shows that the name "system" is not enough: its place under Halvo counts. The file
// inside Halvo shows that a file does not take over the values of its directory.
TEST_F(Tool, MadeEntriesCarryTheContextOfABootedSystem) {
  ASSERT_EQ(Run({"mkdir", "/Halvo"}).status, 0);
  ASSERT_EQ(Run({"mkdir", "/Halvo/system"}).status, 0);
  ASSERT_EQ(Run({"mkdir", "/Halvo/other"}).status, 0);
  ASSERT_EQ(Run({"mkdir", "/plain"}).status, 0);
  ASSERT_EQ(Run({"mkdir", "/plain/system"}).status, 0);
  WriteFile(session.root / "pic.bmp", "BM");
  ASSERT_EQ(Run({"put", (session.root / "pic.bmp").string(), "/Halvo/Bootup.bmp"}).status, 0);
  struct Case {
    const char* path;
    int kind;
    int access;
    int flags;
  };
  const Case cases[] = {
      {"Halvo", kDirKind, 11, 1},        {"Halvo/system", kDirKind, 11, 1},
      {"Halvo/other", kDirKind, 12, 0},  {"plain", kDirKind, 12, 0},
      {"plain/system", kDirKind, 12, 0}, {"Halvo/Bootup.bmp", kFileKind, 12, 0},
  };
  for (const auto& c : cases) {
    const EntryRecord record = RecordOf(c.path, c.kind);
    // RecordOf gives back a default record when the path names nothing, so a missing entry has to
    // stop the test before its fields are compared.
    ASSERT_NE(record.id, 0) << c.path;
    EXPECT_EQ(record.access, c.access) << c.path;
    EXPECT_EQ(record.flags, c.flags) << c.path;
    EXPECT_EQ(record.owner, 0) << c.path;
  }
}

TEST_F(Tool, FailedCommandsSayWhyAndChangeNothing) {
  ASSERT_EQ(Run({"mkdir", "/d"}).status, 0);
  WriteFile(session.root / "data", "data");
  ASSERT_EQ(Run({"put", (session.root / "data").string(), "/d/f"}).status, 0);
  const std::string unreadable = (session.root / "no-such-host-file").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The host source of a put may be absent or may be a folder; both give the same message. A
  // pattern that matches nothing is a failure too, and so is an attempt to remove the root.
  const Case cases[] = {
      {{"mkdir", "/d"}, "already exists: /d"},
      {{"mkdir", "/nowhere/x"}, "no such directory: /nowhere/x"},
      {{"mkdir", "/d/a>b"}, "not a name an entry may have: \"a>b\""},
      {{"mkdir", "/d/FNF"}, "not a name an entry may have: \"FNF\""},
      {{"mkdir", "/d/.."}, "not a name an entry may have: \"..\""},
      {{"mkdir", "/d/"}, "no name given: /d/"},
      {{"put", unreadable, "/d/g"}, "cannot read host file " + unreadable},
      {{"put", session.root.string(), "/d/g"}, "cannot read host file " + session.root.string()},
      {{"put", (session.root / "data").string(), "/nowhere/g"}, "no such directory: /nowhere/g"},
      {{"get", "/d/missing", "-"}, "no such file: /d/missing"},
      {{"cat", "/nowhere/f"}, "no such file: /nowhere/f"},
      {{"rm", "/d/zz*"}, "no file matches /d/zz*"},
      {{"rm", "/nowhere/*"}, "no such directory: /nowhere/*"},
      {{"rmdir", "/zz*"}, "no directory matches /zz*"},
      {{"rmdir", "/"}, "will not remove /"},
  };
  // One snapshot serves for all the cases: a failed command may not change the store, so each case
  // starts from the same state as the first.
  const std::string before = StoreSnapshot();
  for (const auto& c : cases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, 1) << c.message;
    // The message is searched for, not compared whole, so further detail may follow it on the same
    // line.
    EXPECT_NE(result.err.find("hlvfs: " + c.message), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(StoreSnapshot(), before) << c.message;
  }
}

TEST_F(Tool, GetWithAMissingContentFileWritesNoHostFile) {
  WriteFile(session.root / "data", "data");
  ASSERT_EQ(Run({"put", (session.root / "data").string(), "f"}).status, 0);
  // The entry stays in the file list and its content goes, so the lookup of "f" succeeds and the
  // failure comes later, at the content. The id must be looked up first, as the host path is made
  // from it.
  fs::remove(Host(ContentPathOf(IdOf("f", kFileKind))));
  const fs::path target = session.root / "out";
  const Result result = Run({"get", "f", target.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("is missing (see hlvfs check)"), std::string::npos) << result.err;
  // The target must not even exist as an empty file, which a caller could take for the content.
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(Tool, PutReplacesAndGetAndCatGiveTheBytesBack) {
  // The sizes go from 10240 bytes to 6 and back to 10240. The short put would show bytes left over
  // from the longer content, the last one a content cut to the old length.
  WriteFile(session.root / "one", AllBytes());
  WriteFile(session.root / "two", "second");
  ASSERT_EQ(Run({"put", (session.root / "one").string(), "/f"}).status, 0);
  ASSERT_EQ(Run({"put", (session.root / "two").string(), "/f"}).status, 0);
  EXPECT_EQ(Run({"ls"}).out, "f\n") << "replaced, not added";
  EXPECT_EQ(Run({"cat", "/f"}).out, "second");
  ASSERT_EQ(Run({"put", (session.root / "one").string(), "/f"}).status, 0);
  EXPECT_EQ(Run({"get", "/f", "-"}).out, AllBytes());
  const fs::path copy = session.root / "copy";
  ASSERT_EQ(Run({"get", "/f", copy.string()}).status, 0);
  EXPECT_EQ(ReadFile(copy), AllBytes());
  // A get that succeeded leaves no partial file beside its target.
  EXPECT_FALSE(fs::exists(session.root / "copy.hlvfs-partial"));
}

// Under a file-size limit a put cannot write the new content: the old file
// stays whole, a new one leaves no entry, and check calls the store sound.
TEST_F(Tool, APutThatCannotBeWrittenLeavesTheStoreAsItWas) {
  // The limit is 102400 bytes. The huge file has 153600 and goes over it, while the old one has
  // 10240 and stays well below. Both are written before the limit applies.
  constexpr rlim_t kLimit = 100 * 1024;
  const std::string old_bytes = AllBytes();
  WriteFile(session.root / "old", old_bytes);
  WriteFile(session.root / "huge", std::string(kLimit + 50 * 1024, 'h'));
  ASSERT_EQ(Run({"put", (session.root / "old").string(), "/f"}).status, 0);
  struct Case {
    const char* what;
    const char* target;
  } cases[] = {{"over an existing file", "/f"}, {"a new file", "/g"}};
  for (const auto& c : cases) {
    const std::string before = StoreSnapshot();
    Result result;
    // The body runs in a child process, so what it assigns to result is lost to the parent. It can
    // report only through its return value: 100 marks a wrong message, and differs from the
    // statuses 0, 1 and 2 of the tool. Changes to the store are on disk, so the parent does see
    // those.
    const int status = test_support::RunWithFileSizeLimit(kLimit, [&] {
      result = Run({"put", (session.root / "huge").string(), c.target});
      // The child's stderr is the parent's: a mismatch shows there.
      if (result.err != "hlvfs: host error 61 (disk full)\n") return 100;
      return result.status;
    });
    EXPECT_EQ(status, 1) << c.what;
    // Compared as a bool, so a failure does not print two snapshots full of binary content.
    EXPECT_TRUE(StoreSnapshot() == before) << c.what;
    EXPECT_EQ(Run({"ls"}).out, "f\n") << c.what;
    EXPECT_EQ(Run({"cat", "/f"}).out, old_bytes) << c.what;
    const Result check = Run({"check"});
    EXPECT_EQ(check.status, 0) << c.what << ": " << check.out;
  }
}

TEST_F(Tool, OutputThatCannotBeWrittenIsAFailure) {
  WriteFile(session.root / "one", "bytes");
  ASSERT_EQ(Run({"put", (session.root / "one").string(), "/f"}).status, 0);
  for (const char* command : {"cat", "ls"}) {
    // RunTool is called directly here because RunBare supplies string streams that accept every
    // write. A stream without a buffer is in a failed state from the start.
    std::ostream nowhere(nullptr);  // every write to it fails
    std::ostringstream err;
    EXPECT_EQ(hlvfs::tool::RunTool({"-C", session.root.string(), command, "/f"}, nowhere, err), 1)
        << command;
    EXPECT_EQ(err.str(), "hlvfs: cannot write the output\n") << command;
  }
}

TEST_F(Tool, RemovalsTakeWhatMatchesAndLeaveNoScratchFolder) {
  for (const char* dir : {"/d", "/d/sub", "/e"}) ASSERT_EQ(Run({"mkdir", dir}).status, 0);
  WriteFile(session.root / "x", "x");
  for (const char* file : {"/d/a.txt", "/d/b.txt", "/d/c.dat", "/d/sub/deep", "/e/keep"}) {
    ASSERT_EQ(Run({"put", (session.root / "x").string(), file}).status, 0);
  }
  // rm takes files and leaves directories alone: the pattern removes a.txt and b.txt, then "/d/"
  // removes the remaining c.dat, and "sub" outlives both. rmdir afterwards takes /d with
  // everything below it, including the file "deep", and does not touch /e.
  EXPECT_EQ(Run({"rm", "/d/*.txt"}).status, 0);
  EXPECT_EQ(Run({"ls", "/d"}).out, "sub/\nc.dat\n");
  EXPECT_EQ(Run({"rm", "/d/"}).status, 0);
  EXPECT_EQ(Run({"ls", "/d"}).out, "sub/\n");
  EXPECT_EQ(Run({"rmdir", "/d/"}).status, 0);
  EXPECT_EQ(Run({"ls"}).out, "e/\n");
  EXPECT_FALSE(fs::exists(Host("TEMP"))) << "the tool took its scratch folder away again";
  EXPECT_EQ(Run({"check"}).status, 0);

  // A TEMP folder that was there stays.
  sys.files().MakeFolder("TEMP");
  EXPECT_EQ(Run({"rmdir", "e"}).status, 0);
  EXPECT_TRUE(fs::is_directory(Host("TEMP")));
  EXPECT_EQ(Run({"ls"}).out, "");
}

TEST_F(Tool, RmdirOfADamagedTreeSaysItCouldNotFinish) {
  ASSERT_EQ(Run({"mkdir", "/d"}).status, 0);
  ASSERT_EQ(Run({"mkdir", "/d/s"}).status, 0);
  // Without its descriptor, /d/s is still listed in /d but can no longer be removed as a directory
  // should be.
  fs::remove(Host(DescriptorPathOf(IdOf("d/s", kDirKind))));
  const Result result = Run({"rmdir", "/d"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("could not remove the whole tree of \"d\""), std::string::npos)
      << result.err;
  // /d and its entry "s" are both still listed after the failure, so the part that could not be
  // removed stays visible.
  EXPECT_EQ(Run({"ls", "/d"}).out, "s/\n");
}

}  // namespace
}  // namespace hlvfs_tool_test
