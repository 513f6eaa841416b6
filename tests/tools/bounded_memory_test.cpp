// The tools' memory does not grow with their input or output: each run here
// has its address space held to a size far below what the whole input or
// output would take, and must still finish with the right result.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "listing_maker.h"
#include "tool_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define HALVO_TOOLS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HALVO_TOOLS_SANITIZED 1
#endif

namespace {

// Far below what the cases' inputs or outputs would take held whole, and
// several times what the tools take with the C++ library loaded.
constexpr rlim_t kAddressSpace = 32 * 1024 * 1024;

struct LimitedRun {
  int status = -1;
  std::string screen;
};

// The program run in `folder` with its address space held to kAddressSpace.
LimitedRun RunLimited(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string screen_file = (folder / "screen.txt").string();
  const pid_t child = ::fork();
  if (child == 0) {
    const int screen = ::open(screen_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (screen < 0 || ::chdir(folder.c_str()) != 0) ::_exit(120);
    ::dup2(screen, 1);
    ::dup2(screen, 2);
    const rlimit cap{kAddressSpace, kAddressSpace};
    ::setrlimit(RLIMIT_AS, &cap);
    ::execv(program.c_str(), argv.data());
    ::_exit(121);
  }
  LimitedRun run;
  int wait_status = 0;
  if (child > 0 && ::waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    run.status = WEXITSTATUS(wait_status);
  }
  run.screen = tool_test::ReadFile(screen_file);
  std::filesystem::remove(screen_file);
  return run;
}

// The code's length from "done! (N bytes)".
std::size_t CodeLength(const std::string& screen) {
  const std::size_t at = screen.find("done! (");
  return at == std::string::npos ? 0 : std::stoul(screen.substr(at + 7));
}

TEST(ToolMemory, CodepickStreamsAListingMuchLargerThanItsMemory) {
#ifdef HALVO_TOOLS_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  tool_test::TempFolder folder;
  // About 6 MB of listing and 30 MB of source text at one byte a line.
  tool_test::WriteFile(folder.File("big.lst"), tool_test::ListingMaker(3).Make(6'000'000));
  const LimitedRun run = RunLimited(CODEPICK_PROGRAM, {"/width:1", "big.lst"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_TRUE(run.screen.ends_with("Saving opcodes in string format...done!\n")) << run.screen;
  const std::size_t code = CodeLength(run.screen);
  EXPECT_GT(code, 1'000'000u) << run.screen;
  // Opcode$ = ""  then  Opcode$ = Opcode$ + "XX"  for every byte.
  std::error_code error;
  EXPECT_EQ(std::filesystem::file_size(folder.File("big.BAS"), error), 14 + 26 * code);
}

TEST(ToolMemory, TallyReadsOnlyTheNumber) {
#ifdef HALVO_TOOLS_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  tool_test::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "BIN");
  const std::string file = folder.File("BIN/build.dmp");
  tool_test::WriteFile(file, std::string("41\r\n"));
  // Two gigabytes of which only the number is written: the rest is a hole,
  // which takes no disk.
  std::filesystem::resize_file(file, 2ULL << 30);
  const LimitedRun run = RunLimited(TALLY_PROGRAM, {}, folder.path());
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.screen, " 42 \n");
  EXPECT_EQ(tool_test::ReadFile(file), " 42 \r\n");
}

}  // namespace
