// A process killed at any moment while it changes the store leaves every
// file that was there before reachable with its bytes, and no record without
// its content file or descriptor.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tool_fixture.h"
#include "tools/hlvfs/check.h"

namespace hlvfs_tool_test {
namespace {

using namespace hlvfs;

class Kill : public ToolTest {
 protected:
  std::string ContentOf(const std::string& path) { return ReadFile(Host(HostPathOf(sys, path))); }

  // Makes, replaces and removes files and directories until it is killed.
  [[noreturn]] void ChangeForEver() {
    for (int round = 0;; ++round) {
      const std::string name = "n" + std::to_string(round % 7);
      (void)ReplaceVFile(sys, name, std::string(static_cast<std::size_t>(round % 5000), 'r'));
      (void)ReplaceVFile(sys, "keep0", "keep0 bytes");  // the same bytes again
      MakeDir(sys, "d" + std::to_string(round % 5));
      if (round % 3 == 0) RemoveFiles(sys, "n" + std::to_string((round + 3) % 7));
      if (round % 4 == 0) RemoveDirTree(sys, "d" + std::to_string((round + 2) % 5));
    }
  }
};

TEST_F(Kill, AKillAtAnyMomentLeavesEveryEarlierFileWhole) {
  sys.files().MakeFolder("TEMP");
  std::map<std::string, std::string> before;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "keep" + std::to_string(i);
    ASSERT_TRUE(ReplaceVFile(sys, name, name + " bytes"));
    before[name] = name + " bytes";
  }
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    if (child == 0) ChangeForEver();
    ASSERT_GT(child, 0);
    ::usleep(static_cast<useconds_t>(2000 + 3000 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(ContentOf(name), bytes) << name << ", round " << round;
    }
    // A kill between writing a content file or descriptor and adding its
    // record may leave that file behind; anything else is damage.
    for (const std::string& line : tool::CheckStore(sys)) {
      EXPECT_NE(line.find("belongs to no"), std::string::npos) << line << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace hlvfs_tool_test
