/*
 * Runs file operations through a host rooted in a fresh folder, then looks at that folder with the
 * standard library to see what really reached the disk. Failures come back as numbers through an
 * error sink that the fixture collects, so the tests check that list as well as the results, and
 * an empty list is often part of the expectation. Streams write out what they hold when they
 * close, which is why many are opened in a small block of their own before the file is looked at.
 * The write-failure cases run under a file-size limit that stands in for a full disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/scripted/scripted_frontend.h"
#include "services/host_errors.h"
#include "services/host_files.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using services::HostFiles;
using services::OpenMode;

// A host rooted in a fresh folder that records the error numbers it reports.
struct Fixture {
  // The sink stores into errors through this. Declared between session and files, errors is ready
  // before files can report and outlives it.
  Fixture() : files(session.root, [this](int code) { errors.push_back(code); }) {}
  scripted::Session session;
  std::vector<int> errors;
  HostFiles files;
};

TEST(HostFiles, PathsAreFoldedToUpperCase) {
  Fixture f;
  f.files.MakeFolder("temp");
  { auto out = f.files.Open("TEMP/ls.lst", OpenMode::kOutput); out.Write("abc"); }
  // Looked up on the host directly, so the test sees the name as stored and not as the service
  // folds it.
  EXPECT_TRUE(fs::exists(f.session.root / "TEMP" / "LS.LST"));
  auto in = f.files.Open("Temp/LS.lst", OpenMode::kInput);
  EXPECT_EQ(in.Read(10), "abc");  // short at the end
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(f.errors.empty());
}

TEST(HostFiles, ModesPositionsAndLines) {
  Fixture f;
  { auto out = f.files.Open("a.txt", OpenMode::kOutput); out.WriteLine("one"); out.Write("two\rthree\nfour"); }
  { auto app = f.files.Open("a.txt", OpenMode::kAppend); app.Write("!"); }
  // The file now holds "one" CR LF, "two" CR, "three" LF, "four!". Any of the three endings closes
  // a line, and CR LF counts as one ending, not as a line and an empty line.
  auto in = f.files.Open("a.txt", OpenMode::kInput);
  EXPECT_EQ(in.ReadLine(), "one");
  EXPECT_EQ(in.ReadLine(), "two");
  EXPECT_EQ(in.ReadLine(), "three");
  EXPECT_EQ(in.ReadLine(), "four!");
  EXPECT_TRUE(in.AtEnd());
  in.Close();

  auto bin = f.files.Open("a.txt", OpenMode::kBinary);
  // 5 + 4 + 6 + 5 bytes, line endings included: binary mode translates nothing.
  EXPECT_EQ(bin.Length(), 20);
  // Positions count from 1, so 6 follows the five bytes of the first line; reading 3 bytes moves
  // on to 9.
  bin.Seek(6);
  EXPECT_EQ(bin.Read(3), "two");
  EXPECT_EQ(bin.Position(), 9);
  bin.Write("XY");  // a write right after a read lands where the read ended
  bin.Seek(1);
  // XY went to positions 9 and 10, over the CR after "two" and the "t" of "three", so "hr"
  // follows.
  EXPECT_EQ(bin.Read(12), "one\r\ntwoXYhr");
  { auto out = f.files.Open("a.txt", OpenMode::kOutput); }
  // Opening for output empties an existing file even when nothing is written.
  EXPECT_EQ(fs::file_size(f.session.root / "A.TXT"), 0u);
  EXPECT_TRUE(f.errors.empty());
}

TEST(HostFiles, FailuresAreTheClassicErrorNumbers) {
  struct Case {
    const char* what;
    std::function<void(HostFiles&)> action;
    int expected;
  } cases[] = {
      {"open a missing file", [](HostFiles& h) { (void)h.Open("none.txt", OpenMode::kInput); }, 53},
      {"open in a missing folder", [](HostFiles& h) { (void)h.Open("NODIR/a.txt", OpenMode::kInput); }, 76},
      {"create in a missing folder", [](HostFiles& h) { (void)h.Open("NODIR/a.txt", OpenMode::kOutput); }, 76},
      {"make an existing folder", [](HostFiles& h) { h.MakeFolder("HERE"); }, 75},
      {"make a folder in a missing one", [](HostFiles& h) { h.MakeFolder("NODIR/SUB"); }, 76},
      {"remove a missing folder", [](HostFiles& h) { h.RemoveFolder("NODIR"); }, 76},
      {"remove a folder that is not empty", [](HostFiles& h) { h.RemoveFolder("FULL"); }, 75},
      {"delete with an empty mask", [](HostFiles& h) { h.Kill("HERE/*.*"); }, 53},
      {"delete in a missing folder", [](HostFiles& h) { h.Kill("NODIR/*.*"); }, 76},
      {"an empty name", [](HostFiles& h) { (void)h.Open("", OpenMode::kOutput); }, 64},
      {"a name climbing out", [](HostFiles& h) { (void)h.Open("../x", OpenMode::kOutput); }, 64},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Every case gets its own host with the same start: HERE is empty and FULL holds an empty file
    // X, which is what makes removing FULL fail.
    fs::create_directory(f.session.root / "HERE");
    fs::create_directories(f.session.root / "FULL");
    std::ofstream(f.session.root / "FULL" / "X");
    c.action(f.files);
    // An assertion, not an expectation: the next line reads errors[0], which needs at least one
    // entry.
    ASSERT_EQ(f.errors.size(), 1u) << c.what;
    EXPECT_EQ(f.errors[0], c.expected) << c.what;
  }
}

TEST(HostFiles, AFileThatFailedToOpenReadsAsEmpty) {
  Fixture f;
  auto in = f.files.Open("none.txt", OpenMode::kInput);
  // A failed open still returns a stream, one that can be used without checks: reads give empty
  // text, it is at its end, and writes are dropped.
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.Read(5), "");
  EXPECT_EQ(in.ReadLine(), "");
  EXPECT_TRUE(in.AtEnd());
  in.Write("ignored");
  // The one error is from the open; the reads and the write after it add none.
  EXPECT_EQ(f.errors.size(), 1u);
}

TEST(HostFiles, ExistenceProbeIsHonest) {
  Fixture f;
  { auto out = f.files.Open("yes.txt", OpenMode::kOutput); }
  f.files.MakeFolder("DIR");
  EXPECT_TRUE(f.files.CanOpenForReading("yes.txt"));
  EXPECT_TRUE(f.files.CanOpenForReading("YES.TXT"));
  EXPECT_FALSE(f.files.CanOpenForReading("no.txt"));
  EXPECT_FALSE(f.files.CanOpenForReading("NODIR/yes.txt"));
  // A folder exists but cannot be read as a file, so the answer is no.
  EXPECT_FALSE(f.files.CanOpenForReading("DIR"));
  EXPECT_TRUE(f.errors.empty());
}

// A question mark just before the dot may match nothing, so "AB?.TXT" takes AB.TXT. In "A?C.*" it
// uses up the C of AC.TXT, leaving nothing for the mask's own C. "*.*" also takes names without an
// extension, and "*." takes only those.
TEST(HostFiles, DosMasks) {
  struct Case {
    const char* name;
    const char* mask;
    bool expected;
  } cases[] = {
      {"A.A", "*.*", true},        {"NOEXT", "*.*", true},     {"12345678.SWP", "*.SWP", true},
      {"12345678.SWP", "*.ARR", false}, {"ABC.TXT", "A?C.*", true}, {"AC.TXT", "A?C.*", false},
      {"AB.TXT", "AB?.TXT", true},  {"DEBUG.TXT", "debug.txt", true}, {"X.Y", "*", true},
      {"NOEXT", "*.", true},        {"A.B", "*.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(services::MatchesDosMask(c.name, c.mask), c.expected) << c.name << " ~ " << c.mask;
  }
}

TEST(HostFiles, KillDeletesOnlyTheMatches) {
  Fixture f;
  f.files.MakeFolder("TEMP");
  for (const char* name : {"TEMP/a.a", "TEMP/noext", "TEMP/b.swp"}) {
    // Closed at the end of each pass, leaving an empty file.
    auto out = f.files.Open(name, OpenMode::kOutput);
  }
  f.files.Kill("TEMP/*.SWP");
  EXPECT_FALSE(fs::exists(f.session.root / "TEMP" / "B.SWP"));
  EXPECT_TRUE(fs::exists(f.session.root / "TEMP" / "NOEXT"));
  f.files.Kill("TEMP/*.*");
  EXPECT_TRUE(fs::is_empty(f.session.root / "TEMP"));
  // Works only because the mask before it emptied the folder; a full one is refused with 75.
  f.files.RemoveFolder("TEMP");
  EXPECT_FALSE(fs::exists(f.session.root / "TEMP"));
  EXPECT_TRUE(f.errors.empty());
}

// A plain name is deleted whether the disk holds it in the upper case the
// system writes or in another case made by hand; a name only a mask's
// matching rules reach ("NOEXT." for "NOEXT") is still found.
TEST(HostFiles, KillFindsAPlainNameInAnyCase) {
  Fixture f;
  f.files.MakeFolder("TEMP");
  f.files.MakeFolder("TEMP/SUB");
  for (const char* name : {"TEMP/cc.c", "TEMP/noext", "TEMP/keep.c"}) {
    auto out = f.files.Open(name, OpenMode::kOutput);
  }
  // Written past the service to get a lower-case name on the disk, which its own folding would
  // never make.
  std::ofstream(f.session.root / "TEMP" / "debug.txt").put('x');
  f.files.Kill("TEMP/cc.c");
  f.files.Kill("TEMP/DEBUG.TXT");
  f.files.Kill("TEMP/NOEXT.");
  // Checked here, before the two calls that are meant to fail, so an early error cannot be
  // mistaken for one of theirs.
  EXPECT_TRUE(f.errors.empty());
  f.files.Kill("TEMP/CC.C");
  // SUB exists, but Kill deletes files only, so a folder counts as not found and gives 53 just
  // like the name already deleted above.
  f.files.Kill("TEMP/SUB");
  EXPECT_EQ(f.errors, (std::vector<int>{53, 53}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(f.session.root / "TEMP")) {
    left.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no fixed order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KEEP.C", "SUB"}));
}

// RemoveIfThere answers whether the name is free now and never reports:
// what it cannot delete stays for Kill to report.
TEST(HostFiles, RemoveIfThereLeavesWhatItCannotDelete) {
  Fixture f;
  f.files.MakeFolder("TEMP");
  f.files.MakeFolder("TEMP/SUB");
  { auto out = f.files.Open("TEMP/cc.c", OpenMode::kOutput); }
  struct Case {
    const char* path;
    bool free;
  };
  // The order matters: the first case deletes the file and the second asks for the same name once
  // it is gone. Both answer true, since the question is whether the name is free.
  const Case cases[] = {
      {"Temp/CC.c", true},    // there: deleted
      {"TEMP/cc.c", true},    // no longer there
      {"NOSUCH/cc.c", true},  // no folder, so no file either
      {"TEMP/SUB", false},    // a folder is not deleted
      {"../cc.c", false},     // outside the installation folder
  };
  for (const Case& c : cases) EXPECT_EQ(f.files.RemoveIfThere(c.path), c.free) << c.path;
  EXPECT_FALSE(fs::exists(f.session.root / "TEMP" / "CC.C"));
  EXPECT_TRUE(fs::is_directory(f.session.root / "TEMP" / "SUB"));
  EXPECT_TRUE(f.errors.empty());
}

TEST(HostFiles, CloseAllLeavesHandlesHarmless) {
  Fixture f;
  auto out = f.files.Open("a.txt", OpenMode::kOutput);
  out.Write("kept");
  // Closing writes out what the stream still held, so "kept" reaches the disk; the handle stays
  // behind as a closed one.
  f.files.CloseAll();
  EXPECT_FALSE(out.is_open());
  out.Write("lost");  // no crash, nothing written
  EXPECT_EQ(fs::file_size(f.session.root / "A.TXT"), 4u);
}

// Every way a write can fail comes to the error sink as a full disk (61),
// whether the stream notices at the write, at a flush before it moves, at an
// explicit close or at the destructor's; the file is then as the case says.
TEST(HostFiles, AWriteThatCannotReachTheDiskIsReported) {
  constexpr rlim_t kLimit = 4096;
  // Six bytes short of the limit: the ten appended below would end at 4100, while the old bytes
  // alone fit.
  const std::string old_bytes(4090, 'o');
  struct Case {
    const char* what;
    std::function<void(HostFiles&)> action;
    std::string after;  // the bytes of A.TXT afterwards
  };
  const Case cases[] = {
      {"a write past the limit, closed by the destructor",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kOutput);
         out.Write(std::string(10000, 'n'));
       },
       std::string(kLimit, 'n')},
      {"a small append that fails only at the close: the file keeps its old bytes",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kAppend);
         out.Write("0123456789");
       },
       old_bytes},
      {"an explicit close",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kAppend);
         out.Write("0123456789");
         // The destructor closes the stream again afterwards and must not report the failure a
         // second time.
         out.Close();
       },
       old_bytes},
      {"a write past the limit, noticed when the stream moves",
       [](HostFiles& h) {
         auto out = h.Open("a.txt", OpenMode::kBinary);
         // Position 5000 is past the limit, yet the single byte can sit in the buffer unnoticed
         // until the Seek to 1 has to flush it.
         out.Seek(5000);
         out.Write("x");
         out.Seek(1);
       },
       old_bytes},
      {"a whole replacement: the old bytes stay",
       [](HostFiles& h) { EXPECT_FALSE(h.ReplaceFile("a.txt", std::string(5000, 'n'))); },
       old_bytes},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Written directly and closed at the end of the statement, so the old bytes are on the disk
    // before the limit applies.
    std::ofstream(f.session.root / "A.TXT", std::ios::binary) << old_bytes;
    const int reported = test_support::RunWithFileSizeLimit(kLimit, [&] {
      c.action(f.files);
      // A wrong number of errors is folded into the result as 100 plus the count: none gives 100
      // and two give 102, neither of which can pass for 61.
      if (f.errors.size() != 1) return 100 + static_cast<int>(f.errors.size());
      return f.errors[0];
    });
    EXPECT_EQ(reported, services::err::kDiskFull) << c.what;
    std::ifstream in(f.session.root / "A.TXT", std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Size first, then equality as a plain truth value, so a failure prints two numbers instead of
    // thousands of bytes.
    EXPECT_EQ(after.size(), c.after.size()) << c.what;
    EXPECT_TRUE(after == c.after) << c.what;
    // Nothing is left beside the file: a replacement's new file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.session.root), fs::directory_iterator()), 1)
        << c.what;
  }
}

TEST(HostFiles, AReplacementGivesTheFileItsNewBytesInOneStep) {
  Fixture f;
  std::ofstream(f.session.root / "A.TXT", std::ios::binary) << "old";
  EXPECT_TRUE(f.files.ReplaceFile("a.txt", "new bytes"));
  EXPECT_TRUE(f.files.ReplaceFile("b.txt", ""));  // made when missing
  std::ifstream in(f.session.root / "A.TXT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "new bytes");
  EXPECT_EQ(fs::file_size(f.session.root / "B.TXT"), 0u);
  // A replacement does not make missing folders: it fails with one error, and the count below
  // shows that nothing was created.
  EXPECT_FALSE(f.files.ReplaceFile("NODIR/c.txt", "x"));
  EXPECT_EQ(f.errors, std::vector<int>{services::err::kPathNotFound});
  // Only A.TXT and B.TXT: the successful replacements left no helper file behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.session.root), fs::directory_iterator()), 2);
}

}  // namespace

