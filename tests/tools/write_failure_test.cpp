// A tool whose output cannot be written (here: files may not grow past a
// limit) says so and leaves the file it would have replaced as it was, with
// nothing half-written beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "tool_test_support.h"

namespace {

constexpr rlim_t kLimit = 4096;
constexpr const char* kOldBytes = "the old output";

// A listing of eight code bytes a line; 400 lines fill well past the limit
// as source text, 10,000 make more code than the output gathers before it
// writes, so that the write fails while the listing is still being read.
std::string LongListing(int lines) {
  std::string listing;
  for (int i = 0; i < lines; ++i) {
    std::string number = std::to_string(i + 1);
    number.insert(0, 6 - number.size(), ' ');
    listing += number + "      0000  B4 09 BA 09 00 CD 21 C3\t\tcode\r\n";
  }
  return listing;
}

TEST(ToolWriteFailure, TheOldOutputStaysWholeAndNothingIsLeftBeside) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    const char* input_name;
    std::string input;
    const char* output;     // the file the run would replace
    const char* old_bytes;  // what it holds before
    std::string message;    // a part of what the run must print
  };
  const std::vector<std::uint8_t> object =
      tool_test::ObjectBuilder().IteratedData(0, 10000, {0xAB}).ModuleEnd().bytes();
  const std::string object_text(object.begin(), object.end());
  const Case cases[] = {
      {"SEGPEEL, binary",
       SEGPEEL_PROGRAM,
       {"/bin", "big.obj"},
       "big.obj",
       object_text,
       "big.BIN",
       kOldBytes,
       "Saving output in binary format...error!\nCannot write \"big.BIN\"."},
      {"SEGPEEL, source",
       SEGPEEL_PROGRAM,
       {"big.obj"},
       "big.obj",
       object_text,
       "big.BAS",
       kOldBytes,
       "Saving output in string format...error!\nCannot write \"big.BAS\"."},
      {"CODEPICK, source",
       CODEPICK_PROGRAM,
       {"long.lst"},
       "long.lst",
       LongListing(400),
       "long.BAS",
       kOldBytes,
       "Saving opcodes in string format...error!\nCannot write \"long.BAS\"."},
      {"CODEPICK, source, a line a byte",
       CODEPICK_PROGRAM,
       {"/width:1", "long.lst"},
       "long.lst",
       LongListing(10'000),
       "long.BAS",
       kOldBytes,
       "...done! (80000 bytes)\nSaving opcodes in string format...error!\n"
       "Cannot write \"long.BAS\"."},
      {"CODEPICK, binary",
       CODEPICK_PROGRAM,
       {"/bin", "long.lst"},
       "long.lst",
       LongListing(10'000),
       "long.BIN",
       kOldBytes,
       "...done! (80000 bytes)\nSaving opcodes in binary format...error!\n"
       "Cannot write \"long.BIN\"."},
      // The number's line is 6 bytes: a limit of 4 stops it.
      {"TALLY",
       TALLY_PROGRAM,
       {},
       nullptr,
       "",
       "BIN/build.dmp",
       "41\r\n",
       "BIN/build.dmp cannot be written."},
  };
  for (const auto& c : cases) {
    tool_test::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "BIN");
    if (c.input_name) tool_test::WriteFile(folder.File(c.input_name), c.input);
    tool_test::WriteFile(folder.File(c.output), std::string(c.old_bytes));
    const rlim_t limit = c.input_name ? kLimit : 4;
    const int status = test_support::RunWithFileSizeLimit(limit, [&] {
      const tool_test::ProgramRun run =
          tool_test::RunProgram(c.program, c.arguments, folder.path());
      if (run.screen.find(c.message) == std::string::npos) {
        std::fprintf(stderr, "%s printed:\n%s\n", c.what, run.screen.c_str());
        return 100;
      }
      return run.status;
    });
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(tool_test::ReadFile(folder.File(c.output)), c.old_bytes) << c.what;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      left.push_back(entry.path().lexically_relative(folder.path()).string());
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"BIN", c.output};
    if (c.input_name) expected.push_back(c.input_name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.what;
  }
}

}  // namespace
