/*
 * Checks how the build number in BIN/build.dmp is read, raised by one and written back. Reading is
 * tested alone through ReadBuildNumber, whole runs go through RunTally inside the test process,
 * and the built program is started where the current folder or the command line matters. Runs work
 * in temporary folders, where BIN has to be made before the number's file can be written.
 */
#include "tools/tally/tally.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_test_support.h"

namespace {

// Leading blanks and line ends are skipped, and a blank, tab, comma or line end closes the item.
// The item must be a number as a whole, so "41abc" gives nothing rather than 41, and ",41" has an
// empty first item. 1e39 is past the largest float, about 3.4e38.
TEST(TallyNumbers, ReadsTheFirstItem) {
  struct Case {
    const char* text;
    std::optional<float> number;
  };
  const std::vector<Case> cases{
      {"41", 41.0f},          {" 41 \r\n", 41.0f},     {"41,7", 41.0f},    {"41 7", 41.0f},
      {"41\t7", 41.0f},       {"\r\n  41\r\n", 41.0f}, {"-3", -3.0f},      {"1E+07", 1e7f},
      {"2.5", 2.5f},          {"abc", std::nullopt},   {"", std::nullopt}, {"41abc", std::nullopt},
      {"1e39", std::nullopt}, {",41", std::nullopt},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(tally::ReadBuildNumber(row.text), row.number) << "[" << row.text << "]";
  }
}

struct RunCase {
  const char* name;
  std::string before;
  int status;
  std::string screen;
  std::string after;
};

TEST(TallyRun, CountsOrRefuses) {
  // The limits come from single precision shown with seven digits. 9999999 + 1 is exact and shows
  // as 1E+07; the next sum, 10000001, would show the same, so that run is refused. At 16777216 the
  // sum itself rounds back to 16777216. In the last row 4094 blanks and "41" fill 4096 bytes, so a
  // block of that size ends just before the x.
  const std::vector<RunCase> cases{
      {"plain", "41", 0, " 42 \n", " 42 \r\n"},
      {"its own output", " 42 \r\n", 0, " 43 \n", " 43 \r\n"},
      {"negative", "-5\r\n", 0, "-4 \n", "-4 \r\n"},
      {"last number that shows", "9999999", 0, " 1E+07 \n", " 1E+07 \r\n"},
      {"exponent form read back", "9999998", 0, " 9999999 \n", " 9999999 \r\n"},
      {"no longer grows", " 1E+07 \r\n", 1,
       "Build number 1E+07 cannot grow any further in single precision.\n", " 1E+07 \r\n"},
      {"past 2 to the 24", "16777216", 1,
       "Build number 1.677722E+07 cannot grow any further in single precision.\n", "16777216"},
      {"not a number", "build\r\n", 1, "BIN/build.dmp does not start with a build number.\n",
       "build\r\n"},
      {"empty", "", 1, "BIN/build.dmp does not start with a build number.\n", ""},
      // The file is read a block at a time, only as far as the number runs.
      {"blanks past a block first", std::string(5000, ' ') + "\r\n\r\n41\r\n", 0, " 42 \n",
       " 42 \r\n"},
      {"a number longer than a block", std::string(9000, '0') + "41", 0, " 42 \n", " 42 \r\n"},
      {"a long tail after the number", "41\r\n" + std::string(100'000, 'x'), 0, " 42 \n",
       " 42 \r\n"},
      {"a block ends inside the item", std::string(4094, ' ') + "41x\r\n", 1,
       "BIN/build.dmp does not start with a build number.\n", std::string(4094, ' ') + "41x\r\n"},
  };
  for (const RunCase& row : cases) {
    tool_test::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "BIN");
    const std::string file = folder.File("BIN/build.dmp");
    tool_test::WriteFile(file, row.before);
    std::ostringstream screen;
    EXPECT_EQ(tally::RunTally("", folder.path(), screen), row.status) << row.name;
    EXPECT_EQ(screen.str(), row.screen) << row.name;
    // A refused run must leave the bytes alone: "16777216" does not even gain a line end. A
    // successful one replaces the whole file, long tail included.
    EXPECT_EQ(tool_test::ReadFile(file), row.after) << row.name;
  }
}

TEST(TallyRun, MissingFileCreatesNothing) {
  for (const bool with_folder : {false, true}) {
    tool_test::TempFolder folder;
    if (with_folder) std::filesystem::create_directory(folder.path() / "BIN");
    const tool_test::ProgramRun run = tool_test::RunProgram(TALLY_PROGRAM, {}, folder.path());
    EXPECT_EQ(run.status, 1) << with_folder;
    EXPECT_EQ(run.screen, "File not found: BIN/build.dmp\n") << with_folder;
    // The program may neither make BIN nor remove it.
    EXPECT_EQ(std::filesystem::exists(folder.path() / "BIN"), with_folder);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "BIN/build.dmp"));
  }
  tool_test::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "BIN/build.dmp");  // a folder, not a file
  const tool_test::ProgramRun run = tool_test::RunProgram(TALLY_PROGRAM, {}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.screen, "File not found: BIN/build.dmp\n");
}

TEST(TallyRun, ProgramCountsInTheCurrentFolder) {
  tool_test::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "BIN");
  tool_test::WriteFile(folder.File("BIN/build.dmp"), "41\r\n");
  tool_test::ProgramRun run = tool_test::RunProgram(TALLY_PROGRAM, {}, folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, " 42 \n");
  EXPECT_EQ(tool_test::ReadFile(folder.File("BIN/build.dmp")), " 42 \r\n");

  // Same folder as the run above, so a help request that also counted would show up as 43 in the
  // file.
  run = tool_test::RunProgram(TALLY_PROGRAM, {"--help"}, folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen,
            "Syntax: TALLY\n\n"
            "Adds one to the build number in BIN/build.dmp and shows the new number.\n");
  EXPECT_EQ(tool_test::ReadFile(folder.File("BIN/build.dmp")), " 42 \r\n");
}

}  // namespace
