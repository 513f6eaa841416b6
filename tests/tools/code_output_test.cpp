#include "tools/common/code_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tool_test_support.h"

namespace {

std::vector<std::uint8_t> Counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return bytes;
}

TEST(SourceText, EmptyCodeIsOneEmptyAssignment) {
  EXPECT_EQ(tools::BuildSourceLines({}, "op$", 70), std::vector<std::string>{"op$ = \"\""});
  EXPECT_EQ(tools::BuildSourceLines({}, "Opcode$", 70), std::vector<std::string>{"Opcode$ = \"\""});
}

TEST(SourceText, UpperCaseHexAndContinuationLines) {
  const std::vector<std::uint8_t> code{0x0A, 0xFF, 0x00, 0xBC};
  EXPECT_EQ(tools::BuildSourceLines(code, "op$", 70),
            std::vector<std::string>{"op$ = \"0AFF00BC\""});
  // Width 13: "v = \"" is 5 long, so three bytes fit before 5 + 6 + 2 reaches 13.
  EXPECT_EQ(tools::BuildSourceLines(code, "v", 13),
            (std::vector<std::string>{"v = \"0AFF00\"", "v = v + \"BC\""}));
}

// With op$ and width 70 the first line carries 31 bytes and each further
// line 28, every full line being exactly 70 characters long.
TEST(SourceText, LineCapacityAtDefaultWidth) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> per_line;
  };
  const std::vector<Case> cases{
      {1, {1}},
      {30, {30}},
      {31, {31}},
      {32, {31, 1}},
      {59, {31, 28}},
      {60, {31, 28, 1}},
      {115, {31, 28, 28, 28}},
  };
  for (const Case& row : cases) {
    const std::vector<std::string> lines = tools::BuildSourceLines(Counting(row.bytes), "op$", 70);
    ASSERT_EQ(lines.size(), row.per_line.size()) << row.bytes << " bytes";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t prefix =
          i == 0 ? std::string("op$ = \"").size() : std::string("op$ = op$ + \"").size();
      EXPECT_EQ(lines[i].size(), prefix + 2 * row.per_line[i] + 1)
          << row.bytes << " bytes, line " << i << ": " << lines[i];
      if (i + 1 < lines.size()) {
        EXPECT_EQ(lines[i].size(), 70u) << lines[i];
      }
    }
    EXPECT_EQ(tool_test::DecodeSourceLines(lines), Counting(row.bytes)) << row.bytes << " bytes";
  }
}

TEST(SourceText, NoLineLongerThanWidthAndBytesRoundTrip) {
  struct Case {
    const char* variable;
    int width;
  };
  const std::vector<Case> cases{{"op$", 70}, {"code$", 40}, {"Opcode$", 71},
                                {"a$", 16},  {"x", 12},     {"op$", 255}};
  const std::vector<std::uint8_t> code = Counting(1000);
  for (const Case& row : cases) {
    const std::vector<std::string> lines = tools::BuildSourceLines(code, row.variable, row.width);
    const std::string first = std::string(row.variable) + " = \"";
    const std::string next = std::string(row.variable) + " = " + row.variable + " + \"";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), static_cast<std::size_t>(row.width))
          << row.variable << " width " << row.width << ": " << lines[i];
      EXPECT_EQ(lines[i].rfind(i == 0 ? first : next, 0), 0u) << lines[i];
      EXPECT_EQ(lines[i].back(), '"') << lines[i];
    }
    EXPECT_EQ(tool_test::DecodeSourceLines(lines), code) << row.variable << " width " << row.width;
  }
}

TEST(SourceText, WidthTooSmallForAByteStillKeepsEveryByte) {
  // "op$ = \"" is already 7 long: every byte gets a line of its own.
  const std::vector<std::string> lines =
      tools::BuildSourceLines(std::vector<std::uint8_t>{0x12, 0x34}, "op$", 5);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"op$ = \"\"", "op$ = op$ + \"12\"", "op$ = op$ + \"34\""}));
}

TEST(CodeFiles, RawAndTextFilesHoldExactlyTheirContents) {
  tool_test::TempFolder folder;
  const std::string raw = folder.File("out.bin");
  tool_test::WriteFile(raw, std::string(100, 'x'));  // an old, longer file is replaced
  ASSERT_TRUE(tools::WriteRawFile(raw, std::vector<std::uint8_t>{1, 0, 0xFF}));
  EXPECT_EQ(tool_test::ReadBytes(raw), (std::vector<std::uint8_t>{1, 0, 0xFF}));
  ASSERT_TRUE(tools::WriteRawFile(raw, std::vector<std::uint8_t>{}));
  EXPECT_EQ(tool_test::ReadFile(raw), "");

  const std::string text = folder.File("out.bas");
  const std::vector<std::string> lines{"a", "", "b"};
  ASSERT_TRUE(tools::WriteTextLines(text, lines));
  EXPECT_EQ(tool_test::ReadFile(text), "a\r\n\r\nb\r\n");

  EXPECT_FALSE(tools::WriteRawFile(folder.File("missing/out.bin"), std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(tools::WriteTextLines(folder.File("missing/out.bas"), lines));
}

TEST(CodeFiles, OnlyRegularFilesArePresent) {
  tool_test::TempFolder folder;
  tool_test::WriteFile(folder.File("here.obj"), "x");
  std::filesystem::create_directory(folder.path() / "dir.obj");
  EXPECT_TRUE(tools::FileIsPresent(folder.File("here.obj")));
  EXPECT_FALSE(tools::FileIsPresent(folder.File("dir.obj")));
  EXPECT_FALSE(tools::FileIsPresent(folder.File("gone.obj")));
}

}  // namespace
