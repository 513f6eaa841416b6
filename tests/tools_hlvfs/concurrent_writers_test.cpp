// HALVO's store code and the hlvfs program write one store at the same time:
// neither loses the other's records.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tool_fixture.h"

namespace hlvfs_tool_test {
namespace {

constexpr int kFilesEach = 200;

TEST_F(ToolTest, HalvoAndTheToolAddingFilesToOneFolderAtOnceKeepEveryRecord) {
  hlvfs::MakeDir(sys, "d");
  const fs::path tool = fs::path(HALVO_BIN_DIR) / "hlvfs";
  ASSERT_TRUE(fs::exists(tool)) << tool << " is not built";
  const fs::path empty = session.root / "empty.txt";
  WriteFile(empty, "");
  const std::string loop = "i=1; while [ $i -le " + std::to_string(kFilesEach) + " ]; do '" +
                           tool.string() + "' -C '" + session.root.string() + "' put '" +
                           empty.string() + "' /d/tool$i || exit 1; i=$((i+1)); done";
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(writer, 0);
  // The tool's first file is in before HALVO's side begins, and HALVO's
  // writes are spread out, so that the two run side by side.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (IdOf("d/tool1", hlvfs::kFileKind) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 1; i <= kFilesEach; ++i) {
    ASSERT_TRUE(hlvfs::ReplaceVFile(sys, "d/halvo" + std::to_string(i), "content"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the tool's loop failed";

  const Result listing = Run({"ls", "/d"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::vector<std::string> missing;
  for (const std::string side : {"tool", "halvo"}) {
    for (int i = 1; i <= kFilesEach; ++i) {
      const std::string name = side + std::to_string(i);
      if (IdOf("d/" + name, hlvfs::kFileKind) == 0) missing.push_back(name);
    }
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " files lost, the first " << missing.front();
  EXPECT_EQ(hlvfs::ReadListFile(sys, hlvfs::kFileListPath).count(), 2 * kFilesEach);
  const Result check = Run({"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace hlvfs_tool_test
