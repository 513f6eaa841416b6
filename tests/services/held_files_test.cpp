// Rewriting a host file in place: the bytes a truncate-and-write would leave,
// in the same file.

#include "services/held_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/scripted/scripted_frontend.h"
#include "services/host_files.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

// The sink writes to errors through this, so errors is declared ahead of files: it exists before
// files can report and is destroyed after it. session comes first because files is built from its
// root.
struct Fixture {
  Fixture() : files(session.root, [this](int code) { errors.push_back(code); }) {}
  std::string Bytes(const std::string& name) const {
    std::ifstream in(session.root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  ino_t Inode(const std::string& name) const {
    // Zeroed, so a path that cannot be read gives inode 0 instead of a stray value.
    struct stat info {};
    ::stat((session.root / name).c_str(), &info);
    return info.st_ino;
  }
  scripted::Session session;
  std::vector<int> errors;
  services::HostFiles files;
};

TEST(HeldFiles, ARewriteInPlaceLeavesExactlyTheNewBytesInTheSameFile) {
  Fixture f;
  {
    auto out = f.files.Open("w.hff", services::OpenMode::kOutput);
    out.Write("a longer text");
  }
  const ino_t inode = f.Inode("W.HFF");
  // Each step starts from what the last one left: a cut from 13 bytes to 5, the same bytes again,
  // growth to 25, an empty file, and growth from empty.
  const std::string steps[] = {"short", "short", "grown past the first text", "", "again"};
  for (const std::string& bytes : steps) {
    // The path as the system spells it, folded to upper case on the host.
    ASSERT_TRUE(services::RewriteInPlace(f.files, "w.hff", bytes));
    EXPECT_EQ(f.Bytes("W.HFF"), bytes);
    EXPECT_EQ(f.Inode("W.HFF"), inode);
  }
  EXPECT_TRUE(f.errors.empty());
}

TEST(HeldFiles, NoFileIsMadeByARewriteInPlace) {
  Fixture f;
  // A missing file or folder is told by the result alone; the sink must stay empty.
  EXPECT_FALSE(services::RewriteInPlace(f.files, "none.hff", "x"));
  EXPECT_FALSE(services::RewriteInPlace(f.files, "nodir/none.hff", "x"));
  EXPECT_FALSE(fs::exists(f.session.root / "NONE.HFF"));
  EXPECT_TRUE(f.errors.empty());
}

TEST(HeldFiles, ARewriteThatCannotGrowTheFileIsReportedAsAFailedWrite) {
  Fixture f;
  {
    auto out = f.files.Open("w.hff", services::OpenMode::kOutput);
    out.Write("abc");
  }
  const int status = test_support::RunInChild([&f] {
    test_support::LimitFileSize(4);
    const bool handled = services::RewriteInPlace(f.files, "w.hff", "more than four bytes");
    // A failed write still counts as handled. The error number leaves the child as its status, and
    // -1 stands for a wrong result or a wrong count of errors.
    return handled && f.errors.size() == 1 ? f.errors.front() : -1;
  });
  EXPECT_EQ(status, 61);  // disk full, as a failed write is reported
}

}  // namespace
