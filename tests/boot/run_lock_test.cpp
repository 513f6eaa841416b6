// One HALVO per installation folder: the lock a start takes, what a second
// start is told, and that no end of the holder leaves the lock behind.
#include "boot/run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/scripted/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process that takes the folder's lock, says so through a pipe and
// waits to be killed. Its process id, or -1.
pid_t StartHolder(const fs::path& root) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const boot::RunLock run = boot::TakeRunLock(root);
    const char answer = run.lock.held() ? 'y' : 'n';
    (void)::write(ready[1], &answer, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  const bool held = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
  if (!held && child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST(RunLock, ASecondStartInTheFolderIsRefusedWithTheHoldersId) {
  scripted::TempFolder root("halvo-lock");
  const boot::RunLock first = boot::TakeRunLock(root.path());
  ASSERT_FALSE(first.refused());
  ASSERT_TRUE(first.lock.held());
  // A lock belongs to an open file, so a second taking in this process is
  // refused as another process's would be.
  const boot::RunLock second = boot::TakeRunLock(root.path());
  EXPECT_FALSE(second.lock.held());
  EXPECT_EQ(second.refusal, "Halvo is already running in this folder (process " +
                                std::to_string(::getpid()) + ").");
  // Another folder is free.
  scripted::TempFolder other("halvo-lock");
  EXPECT_FALSE(boot::TakeRunLock(other.path()).refused());
}

TEST(RunLock, IsFreeAgainWhenItsHolderEndsOrIsKilled) {
  scripted::TempFolder root("halvo-lock");
  {
    const boot::RunLock ended = boot::TakeRunLock(root.path());
    ASSERT_TRUE(ended.lock.held());
  }
  for (const int signal_number : {SIGKILL, SIGSEGV}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    const pid_t holder = StartHolder(root.path());
    ASSERT_GT(holder, 0);
    const boot::RunLock refused = boot::TakeRunLock(root.path());
    EXPECT_EQ(refused.refusal,
              "Halvo is already running in this folder (process " + std::to_string(holder) + ").");
    ASSERT_EQ(::kill(holder, signal_number), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    const boot::RunLock next = boot::TakeRunLock(root.path());
    EXPECT_FALSE(next.refused()) << next.refusal;
    EXPECT_TRUE(next.lock.held());
  }
}

// The crash screen's restart replaces the program by BIN/HALVO: the new
// program must not find its own predecessor's lock in its way.
TEST(RunLock, AProgramStartedInPlaceOfTheHolderTakesTheLockAgain) {
  scripted::TempFolder root("halvo-lock");
  const fs::path binary = fs::path(HALVO_BIN_DIR) / "halvo";
  ASSERT_TRUE(fs::exists(binary)) << binary << " is not built";
  const fs::path output = root.path() / "output.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    const boot::RunLock run = boot::TakeRunLock(root.path());
    if (!run.lock.held()) ::_exit(99);
    // No terminal: the new program stops where it would start the terminal,
    // after it has taken the lock.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (::chdir(root.path().c_str()) != 0) ::_exit(98);
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(97);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string said = ReadAll(output);
  EXPECT_EQ(said.find("already running"), std::string::npos) << said;
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_NE(said.find("halvo: "), std::string::npos) << said;
}

}  // namespace
