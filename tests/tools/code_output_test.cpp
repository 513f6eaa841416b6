/*
 * Checks how machine code becomes string assignments and how the results reach the disk. The text
 * tests work out line lengths by hand, decode the lines back to bytes, and hold the encoder that
 * takes bytes in pieces to the text of the function that returns all lines at once. The file tests
 * work in a temporary folder and look at the target file and at the names left beside it, because
 * a replacement must leave the target alone until its commit.
 */
#include "tools/common/code_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tool_test_support.h"

namespace {

// 37 is odd, so the values run through all 256 bytes before one repeats: 0x05, 0x2A, 0x4F and so
// on. A byte lost or swapped with its neighbour therefore shows when the text is decoded.
std::vector<std::uint8_t> Counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return bytes;
}

// No bytes still make one line rather than an empty list, so the variable is assigned in either
// case.
TEST(SourceText, EmptyCodeIsOneEmptyAssignment) {
  EXPECT_EQ(tools::BuildSourceLines({}, "op$", 70), std::vector<std::string>{"op$ = \"\""});
  EXPECT_EQ(tools::BuildSourceLines({}, "Opcode$", 70), std::vector<std::string>{"Opcode$ = \"\""});
}

TEST(SourceText, UpperCaseHexAndContinuationLines) {
  // 0x0A and 0x00 need their leading zeros: the text can be cut back into bytes only if each takes
  // two digits.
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
  // The rows stand on both sides of the line breaks. 7 + 2 * 31 + 1 and 13 + 2 * 28 + 1 both make
  // 70, so 31 bytes fill one line and 32 open a second, 59 fill two and 60 open a third.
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
    // This has to stop the test, since the loop below indexes per_line by line number and would
    // run past its end if there were more lines.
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
  // The tightest row is x at width 12: its continuation prefix is 9 long, so one byte and the
  // closing quote fill the line exactly.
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
      // With position 0, rfind looks at the start of the line only, so 0 means that the line
      // begins with the prefix.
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
  // The width gives way, not the code: a continuation line is 13 + 2 + 1 = 16 long here, though 5
  // was asked for. The first line has no room for a byte and stays empty.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"op$ = \"\"", "op$ = op$ + \"12\"", "op$ = op$ + \"34\""}));
}

// Bytes handed over a few at a time make the text they make in one piece,
// with every line ended by CR LF.
TEST(SourceText, EncoderTakesThePiecesAsTheyCome) {
  // Joins whatever it is handed, so the comparison does not depend on how the encoder divides a
  // line among its calls.
  struct Collected final : tools::SourceTextSink {
    void Text(std::string_view text) override { all += text; }
    void LineEnd() override { all += "\r\n"; }
    std::string all;
  };
  const std::vector<std::uint8_t> code = Counting(5000);
  // 1, 13 and 14 leave no room for a byte after the 13-character continuation prefix; 1'000'000 is
  // more than the 7 + 10000 + 1 characters of the whole text, which then stays on one line.
  for (const int width : {1, 13, 14, 70, 1'000'000}) {
    std::string whole;
    for (const std::string& line : tools::BuildSourceLines(code, "op$", width))
      whole += line + "\r\n";
    for (const std::size_t size : {1, 3, 64}) {
      Collected text;
      tools::SourceTextEncoder encoder("op$", width, text);
      for (std::size_t at = 0; at < code.size(); at += size) {
        encoder.Add(std::span(code).subspan(at, std::min(size, code.size() - at)));
      }
      // Until this call the encoder cannot know that no more bytes will come, so the text is
      // complete only after it.
      encoder.Finish();
      EXPECT_TRUE(text.all == whole) << "width " << width << ", pieces of " << size;
    }
  }
}

// The new file takes the place of the old only at the commit; one dropped
// before leaves the old file as it was and nothing beside it.
TEST(CodeFiles, ReplacementInPieces) {
  std::string bytes;
  // The pattern repeats every 251 bytes, which does not divide the 1000 bytes of a piece, so
  // neighbouring pieces differ and a swapped pair would show.
  for (int i = 0; i < 300'000; ++i) bytes += static_cast<char>(i * 7 % 251);
  // The names are sorted because a directory is listed in no fixed order.
  const auto beside = [](const tool_test::TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  tool_test::TempFolder folder;
  const std::string name = folder.File("out.bin");
  tool_test::WriteFile(name, std::string("old"));
  {
    // The inner block ends this object's life without a commit, so the checks after it see what
    // dropping a replacement leaves.
    tools::FileReplacement file(name);
    for (std::size_t at = 0; at < bytes.size(); at += 1000) file.Write(bytes.substr(at, 1000));
    EXPECT_EQ(tool_test::ReadFile(name), "old") << "replaced before the commit";
  }
  EXPECT_EQ(tool_test::ReadFile(name), "old");
  EXPECT_EQ(beside(folder), std::vector<std::string>{"out.bin"});

  {
    tools::FileReplacement file(name);
    for (std::size_t at = 0; at < bytes.size(); at += 1000) file.Write(bytes.substr(at, 1000));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_TRUE(tool_test::ReadFile(name) == bytes);
  EXPECT_EQ(beside(folder), std::vector<std::string>{"out.bin"});

  // The folder does not exist, yet construction and writing go through; the failure is reported by
  // Commit.
  tools::FileReplacement nowhere(folder.File("missing/out.bin"));
  nowhere.Write(bytes);
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_EQ(beside(folder), std::vector<std::string>{"out.bin"});
}

// A run killed before its commit left its new file; the next replacement
// of that file removes it, and only it.
TEST(CodeFiles, AReplacementRemovesANewFileWhoseRunIsGone) {
  tool_test::TempFolder folder;
  const std::string name = folder.File("out.bin");
  tool_test::WriteFile(name, std::string("old"));
  // Past the kernel's largest process number: no process has it.
  const std::string gone = "out.bin.4194305.new";
  // The parent process is alive during the test, so a new file under its number may still be in
  // use and must stay.
  const std::string running = "out.bin." + std::to_string(::getppid()) + ".new";
  // The first three names each miss the pattern in one part: another target, a number with a
  // letter in it, another ending.
  const std::vector<std::string> kept{"other.bin.4194305.new", "out.bin.12x.new",
                                      "out.bin.4194305.old", running};
  for (const std::string& file : kept) tool_test::WriteFile(folder.File(file), std::string("x"));
  tool_test::WriteFile(folder.File(gone), std::string("half"));
  {
    tools::FileReplacement file(name);
    file.Write("new");
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(tool_test::ReadFile(name), "new");
  EXPECT_FALSE(std::filesystem::exists(folder.File(gone)));
  for (const std::string& file : kept) {
    EXPECT_TRUE(std::filesystem::exists(folder.File(file))) << file;
  }
}

TEST(CodeFiles, RawAndTextFilesHoldExactlyTheirContents) {
  tool_test::TempFolder folder;
  const std::string raw = folder.File("out.bin");
  tool_test::WriteFile(raw, std::string(100, 'x'));  // an old, longer file is replaced
  ASSERT_TRUE(tools::WriteRawFile(raw, std::vector<std::uint8_t>{1, 0, 0xFF}));
  EXPECT_EQ(tool_test::ReadBytes(raw), (std::vector<std::uint8_t>{1, 0, 0xFF}));
  // Empty code is still written: the three bytes from before must be gone.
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
