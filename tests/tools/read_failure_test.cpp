// A tool whose input fails to read part-way (here: the input is a link to a
// process's own memory file, whose first page is never mapped, so every read
// fails with EIO) says so, leaves the file it would have replaced as it was
// and writes nothing beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_test_support.h"

namespace {

constexpr const char* kUnreadable = "/proc/self/mem";
constexpr const char* kOldBytes = "the old output";

TEST(ToolReadFailure, SaidSoAndTheOldOutputStays) {
  if (!std::filesystem::exists(kUnreadable)) GTEST_SKIP() << kUnreadable << " is not there";
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    const char* input;   // the link to the unreadable file
    const char* output;  // the file the run would replace
    std::string screen;  // the end of what the run prints
  };
  const Case cases[] = {
      {"CODEPICK, source",
       CODEPICK_PROGRAM,
       {"mem.lst"},
       "mem.lst",
       "mem.BAS",
       "Converting list file to raw opcodes...error!\nList file \"mem.lst\" cannot be read.\n"},
      {"CODEPICK, binary",
       CODEPICK_PROGRAM,
       {"/bin", "mem.lst"},
       "mem.lst",
       "mem.BIN",
       "Converting list file to raw opcodes...error!\nList file \"mem.lst\" cannot be read.\n"},
      {"SEGPEEL",
       SEGPEEL_PROGRAM,
       {"mem.obj"},
       "mem.obj",
       "mem.BAS",
       "Ripping segment data from object file...error!\n"
       "Object file \"mem.obj\" cannot be read.\n"},
      {"TALLY", TALLY_PROGRAM, {}, "BIN/build.dmp", nullptr, "File not found: BIN/build.dmp\n"},
  };
  for (const Case& c : cases) {
    tool_test::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "BIN");
    std::filesystem::create_symlink(kUnreadable, folder.path() / c.input);
    std::vector<std::string> expected{"BIN", c.input};
    if (c.output != nullptr) {
      tool_test::WriteFile(folder.File(c.output), std::string(kOldBytes));
      expected.emplace_back(c.output);
    }
    const tool_test::ProgramRun run = tool_test::RunProgram(c.program, c.arguments, folder.path());
    EXPECT_EQ(run.status, 1) << c.what << " printed:\n" << run.screen;
    EXPECT_TRUE(run.screen.ends_with(c.screen)) << c.what << " printed:\n" << run.screen;
    if (c.output != nullptr) {
      EXPECT_EQ(tool_test::ReadFile(folder.File(c.output)), kOldBytes);
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      left.push_back(entry.path().lexically_relative(folder.path()).string());
    }
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.what;
  }
}

}  // namespace
