/*
 * Tests CODEPICK at two levels: the listing reader called directly, and the built program run in a
 * temporary folder with its screen, exit status and output file compared. The reader tests start
 * from single lines with their expected bytes, go on to whole listings, and then feed the same
 * listings in pieces, which must not change the result. The program tests share one sample listing
 * and the expected banner and help texts, so a change of wording in the program has to be made
 * here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_maker.h"
#include "tool_test_support.h"
#include "tools/codepick/listing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tool_test::ProgramRun;
using tool_test::RunProgram;

// A listing line in the assembler's layout: the line number in the first 12
// columns, the address in columns 13-16, two blanks, then the code field.
std::string ListingLine(int number, const std::string& address, const std::string& rest) {
  // The number is padded to six columns and six blanks follow, so the address starts in column 13
  // and the code field in column 19. A number of more than six digits would make the subtraction
  // wrap around.
  std::string line = std::to_string(number);
  line.insert(0, 6 - line.size(), ' ');
  line += "      ";
  return line + address + "  " + rest;
}

// One line and the bytes it must add; the name appears only in the message of a failure.
struct LineCase {
  const char* name;
  std::string line;
  Bytes code;
};

TEST(CodepickListing, PicksTheCodeOfOneLine) {
  // Words of two, four or eight digits count, the longer ones low byte first: A1B2 gives B2 A1.
  // The markers r and + are taken out before the digits are counted, so 12+34 is the word 1234,
  // but e is itself a digit and makes 0000e a word of five, which is ignored. Two blanks or tabs
  // in a row end the field, which keeps the source text beside the code from being read as more of
  // it.
  const std::vector<LineCase> cases{
      {"byte and word",
       ListingLine(4, "0100", "B4 09 BA 1234\t\t     mov dx, 1234h"),
       {0xB4, 0x09, 0xBA, 0x34, 0x12}},
      {"word A1B2", ListingLine(5, "0000", "A1B2  dw 0A1B2h"), {0xB2, 0xA1}},
      {"long word C3D4E5F6",
       ListingLine(6, "0002", "C3D4E5F6  dd 0C3D4E5F6h"),
       {0xF6, 0xE5, 0xD4, 0xC3}},
      {"blank address columns", ListingLine(1, "    ", "B8 0000  ; comment"), {}},
      {"tab in the address columns", "     1      \t  B8 0000  mov ax, 0", {}},
      {"address not hexadecimal", ListingLine(2, "01G0", "B8 0000"), {}},
      {"relocation marker dropped",
       ListingLine(7, "0104", "BA 0000r\t\t     mov dx, offset msg"),
       {0xBA, 0x00, 0x00}},
      {"five-digit word ignored", ListingLine(8, "0107", "E8 0000e\t\t     call far_away"), {0xE8}},
      {"three- and six-digit words ignored",
       ListingLine(9, "0000", "123 90 123456 91"),
       {0x90, 0x91}},
      {"brackets and plus signs dropped",
       ListingLine(10, "0010", "C7 06 0000r 0001+  mov"),
       {0xC7, 0x06, 0x00, 0x00, 0x01, 0x00}},
      {"two blanks end the code field", ListingLine(11, "0000", "90  90 90"), {0x90}},
      {"a tab ends the field after a blank", ListingLine(12, "0000", "90 \t90"), {0x90}},
      {"single tabs separate words", ListingLine(13, "0000", "B8\t1234\t\t90"), {0xB8, 0x34, 0x12}},
      {"lower-case digits", ListingLine(14, "00af", "cd 21 beef"), {0xCD, 0x21, 0xEF, 0xBE}},
      {"a blank first in the field", ListingLine(15, "0000", " 90 91"), {0x90, 0x91}},
      {"two blanks first in the field", ListingLine(16, "0000", "  90 91"), {}},
      {"line of 18 characters", ListingLine(17, "0000", ""), {}},
      {"line of 19 characters, one digit", ListingLine(18, "0000", "C"), {}},
      {"line of 20 characters", ListingLine(19, "0000", "C3"), {0xC3}},
      {"short line", "C3", {}},
      {"nine-digit word ignored", ListingLine(20, "0000", "90 123456789 91"), {0x90, 0x91}},
      {"a thousand-digit word ignored",
       ListingLine(21, "0000", "90 " + std::string(1000, '7') + " 91"),
       {0x90, 0x91}},
      {"markers inside a long word", ListingLine(22, "0000", "1234r5678e9 C3"), {0xC3}},
      {"markers joining two words", ListingLine(23, "0000", "12+34 C3"), {0x34, 0x12, 0xC3}},
      {"a line end inside the line is no blank",
       ListingLine(24, "0000", "90\r91 \n92"),
       {0x91, 0x90, 0x92}},
  };
  for (const LineCase& row : cases) {
    Bytes code{0x55};  // bytes are appended to what is there
    codepick::PickLineCode(row.line, code);
    Bytes expected = row.code;
    // The byte that was there before must still come first, so a reader that cleared or overwrote
    // the vector would fail every row.
    expected.insert(expected.begin(), 0x55);
    EXPECT_EQ(code, expected) << row.name << ": [" << row.line << "]";
  }
}

TEST(CodepickListing, HexTest) {
  // Empty text passes, as it has no character that is not a digit; a caller that needs four digits
  // has to check the length itself.
  EXPECT_TRUE(codepick::IsHexText(""));
  EXPECT_TRUE(codepick::IsHexText("09afAF"));
  EXPECT_FALSE(codepick::IsHexText("0g"));
  EXPECT_FALSE(codepick::IsHexText(" 0"));
  EXPECT_FALSE(codepick::IsHexText("\t"));
}

TEST(CodepickListing, WholeListingInOrderWithAnyLineEnd) {
  const std::string a = ListingLine(1, "0000", "B4 09");
  const std::string b = ListingLine(2, "    ", "; nothing here");
  const std::string c = ListingLine(3, "0002", "CD 21");
  const Bytes expected{0xB4, 0x09, 0xCD, 0x21};
  // The middle line has blank address columns and adds nothing, so the same four bytes must come
  // out for each line end, and also when the last line has none.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    EXPECT_EQ(codepick::ConvertListing(a + end + b + end + c + end), expected)
        << "line end " << (end[0] == '\r' ? "CR" : "LF") << end[1];
    EXPECT_EQ(codepick::ConvertListing(a + end + b + end + c), expected) << "no last line end";
  }
  EXPECT_TRUE(codepick::ConvertListing("").empty());
}

// The reader keeps no more than a word of a line: a code field of a million
// bytes on one line comes out whole.
TEST(CodepickListing, AVeryLongLine) {
  std::string field;
  for (int i = 0; i < 1'000'000; ++i) field += i % 2 == 0 ? "A5 " : "5A ";
  // The field already ends in a blank, so the one before tail makes two and closes it. The last
  // word has the odd index 999,999 and is therefore 5A.
  const Bytes code = codepick::ConvertListing(ListingLine(1, "0000", field + " tail") + "\r\n");
  // Stops the test on a wrong size, since front and back may not be called on an empty vector.
  ASSERT_EQ(code.size(), 1'000'000u);
  EXPECT_EQ(code.front(), 0xA5);
  EXPECT_EQ(code.back(), 0x5A);
}

// A listing read in pieces gives the code it gives whole, wherever the pieces
// split it: inside words, inside the address, between CR and LF.
TEST(CodepickListing, PiecesOfAnySize) {
  // One reader serves all the pieces, because it has to carry an unfinished line from one Feed to
  // the next. Finish takes in a last line that no line end has closed.
  const auto in_pieces = [](std::string_view listing, std::size_t size) {
    codepick::ListingReader reader;
    Bytes code;
    for (std::size_t at = 0; at < listing.size(); at += size) {
      reader.Feed(listing.substr(at, size), code);
    }
    reader.Finish(code);
    return code;
  };
  const std::string made = tool_test::ListingMaker(7).Make(300'000);
  const Bytes whole = codepick::ConvertListing(made);
  // Guards the comparisons below: if the made listing gave no code, equal results would prove
  // nothing.
  ASSERT_GT(whole.size(), 10'000u);
  for (const std::size_t size : {1, 2, 3, 5, 17, 4096, 65537}) {
    EXPECT_EQ(in_pieces(made, size), whole) << "pieces of " << size;
  }

  // Every split into two pieces of a listing with each kind of line end: a
  // character taken into or dropped from a line shifts its address columns.
  const std::string small =
      ListingLine(1, "0000", "B4 09") + "\r\n" + ListingLine(2, "0002", "CD 21") + "\r" + "\n" +
      ListingLine(3, "0004", "C3") + "\r\r\n" + ListingLine(4, "0005", "90 90") + "\n\r" +
      ListingLine(5, "0007", "EB FE");
  // The CR left over in CR CR LF and LF CR must not become part of the next line. It would push
  // the address one column to the right, column 13 would hold a blank, and the line's code, such
  // as EB FE, would be missing.
  const Bytes expected{0xB4, 0x09, 0xCD, 0x21, 0xC3, 0x90, 0x90, 0xEB, 0xFE};
  ASSERT_EQ(codepick::ConvertListing(small), expected);
  // The ends of the range make one of the two pieces empty, and feeding nothing must change
  // nothing.
  for (std::size_t split = 0; split <= small.size(); ++split) {
    // Each split needs a new reader, as the old one holds the state of the listing before.
    codepick::ListingReader reader;
    Bytes code;
    reader.Feed(std::string_view(small).substr(0, split), code);
    reader.Feed(std::string_view(small).substr(split), code);
    reader.Finish(code);
    EXPECT_EQ(code, expected) << "split at " << split;
  }
}

TEST(CodepickListing, CodeLongerThan32767Bytes) {
  std::string listing;
  // Each line gives 4 + 1 + 2 + 1 = 8 bytes, so 5000 lines give 40000. They all carry the address
  // 0000, yet their code is expected end to end: the address does not decide where the bytes go.
  for (int i = 0; i < 5000; ++i) listing += ListingLine(i, "0000", "11223344 55 6677 88") + "\r\n";
  const Bytes code = codepick::ConvertListing(listing);
  ASSERT_EQ(code.size(), 40000u);
  EXPECT_EQ(Bytes(code.end() - 8, code.end()),
            (Bytes{0x44, 0x33, 0x22, 0x11, 0x55, 0x77, 0x66, 0x88}));
}

// Comes first on each screen that is compared whole, also when the run fails.
const std::string kBanner =
    "CodePick - Converts TASM list files to raw opcodes\n"
    "Version 2.0 by Zethran (04-01-2004)\n"
    "\n";
// Printed on request, and after the message when no list file is named; a list file that is not
// found brings the message alone.
const std::string kHelp =
    "Syntax: CODEPICK [/bin] [/var:varname$] [/width:nn] listfile [,outputfile]\n"
    "\n"
    "/bin        Binary output (will assume string output if not given)\n"
    "/var        Variable name (string output only, default is Opcode$)\n"
    "/width      Maximum line width (string output only, default is 70)\n"
    "listfile    TASM list file (.LST default)\n"
    "outputfile  Binary or string output file (.BIN or .BAS default)\n";

// Eleven bytes in five lines: 2 + 3 + 2 + 1 + 3. The heading gives none, as its columns 13-16 are
// no hexadecimal number, and neither do the segment lines, whose field opens with several tabs.
// The word 0009r comes out as 09 00.
std::string SampleListing() {
  return "Turbo Assembler\t Version 4.1\t    04/01/04 12:00:00\t    Page 1\r\n"
         "hello.ASM\r\n"
         "\r\n"
         "\r\n" +
         ListingLine(1, "0000", "\t\t\t       code segment") + "\r\n" +
         ListingLine(2, "0000", "B4 09\t\t\t       mov ah, 9") + "\r\n" +
         ListingLine(3, "0002", "BA 0009r\t\t       mov dx, offset msg") + "\r\n" +
         ListingLine(4, "0005", "CD 21\t\t\t       int 21h") + "\r\n" +
         ListingLine(5, "0007", "C3\t\t\t       ret") + "\r\n" +
         ListingLine(6, "0008", "48 69 24\t\t       msg db 'Hi$'") + "\r\n" +
         ListingLine(7, "000B", "\t\t\t       code ends") + "\r\n";
}

TEST(CodepickRun, StringOutput) {
  tool_test::TempFolder folder;
  // The ending is in capitals because the program adds .LST to a name without one, and a file
  // system may tell the cases apart.
  tool_test::WriteFile(folder.File("hello.LST"), SampleListing());
  const ProgramRun run = RunProgram(CODEPICK_PROGRAM, {"/var:hi$", "hello"}, folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, kBanner +
                            "  List File: hello.LST\n"
                            "Output File: hello.BAS\n"
                            "\n"
                            "Converting list file to raw opcodes...done! (11 bytes)\n"
                            "Saving opcodes in string format...done!\n");
  EXPECT_EQ(tool_test::ReadFile(folder.File("hello.BAS")), "hi$ = \"B409BA0900CD21C3486924\"\r\n");
}

TEST(CodepickRun, BinaryOutputToAGivenName) {
  tool_test::TempFolder folder;
  tool_test::WriteFile(folder.File("hello.lst"), SampleListing());
  // The output name is one argument with a blank in it and no ending; it is used as given, without
  // .BIN.
  const ProgramRun run =
      RunProgram(CODEPICK_PROGRAM, {"/bin", "hello.lst", "raw code"}, folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, kBanner +
                            "  List File: hello.lst\n"
                            "Output File: raw code\n"
                            "\n"
                            "Converting list file to raw opcodes...done! (11 bytes)\n"
                            "Saving opcodes in binary format...done!\n");
  EXPECT_EQ(tool_test::ReadBytes(folder.File("raw code")),
            (Bytes{0xB4, 0x09, 0xBA, 0x09, 0x00, 0xCD, 0x21, 0xC3, 0x48, 0x69, 0x24}));
}

// Options begin with a slash and so does an absolute path, so the program must not take these two
// names for unknown options.
TEST(CodepickRun, AnAbsolutePathIsAPath) {
  tool_test::TempFolder folder;
  const std::string listing = folder.File("hello.lst");
  tool_test::WriteFile(listing, SampleListing());
  const std::string output = folder.File("out.bas");
  const ProgramRun run = RunProgram(CODEPICK_PROGRAM, {listing, output}, folder.path());
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find("  List File: " + listing + "\n"), std::string::npos) << run.screen;
  EXPECT_EQ(tool_test::ReadFile(output), "Opcode$ = \"B409BA0900CD21C3486924\"\r\n");
}

TEST(CodepickRun, EmptyResultInBothKinds) {
  tool_test::TempFolder folder;
  // The first line is too short to have an address and the second has blank address columns, so
  // the listing is read to its end without giving a byte.
  tool_test::WriteFile(folder.File("none.lst"),
                       "no code at all\r\n" + ListingLine(1, "    ", "; x"));
  ProgramRun run = RunProgram(CODEPICK_PROGRAM, {"/bin", "none.lst"}, folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("...done! (0 bytes)\nSaving opcodes in binary format...done!\n"),
            std::string::npos)
      << run.screen;
  // No code is a result, not a failure: the binary file must be created even though it holds
  // nothing.
  ASSERT_TRUE(tool_test::Exists(folder.File("none.BIN")));
  EXPECT_EQ(tool_test::ReadFile(folder.File("none.BIN")), "");

  run = RunProgram(CODEPICK_PROGRAM, {"none.lst"}, folder.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(tool_test::ReadFile(folder.File("none.BAS")), "Opcode$ = \"\"\r\n");
}

TEST(CodepickRun, HelpAndMissingNames) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string screen;
  };
  // Help that was asked for ends with status 0, and the same text shown because the list file is
  // missing ends with 1. The name gone is reported with the ending that was added to it.
  const std::vector<Case> cases{
      {{"/?"}, 0, kBanner + kHelp},
      {{"--help"}, 0, kBanner + kHelp},
      {{"/bin"}, 1, kBanner + "You must specify a list file!\n\n" + kHelp},
      {{"gone"}, 1, kBanner + "List file \"gone.LST\" not found.\n"},
  };
  for (const Case& row : cases) {
    tool_test::TempFolder folder;
    const ProgramRun run = RunProgram(CODEPICK_PROGRAM, row.arguments, folder.path());
    EXPECT_EQ(run.status, row.status) << row.arguments[0];
    EXPECT_EQ(run.screen, row.screen) << row.arguments[0];
    // The folder starts out empty, so this shows that none of these runs leaves an output file
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << row.arguments[0];
  }
}

TEST(CodepickRun, UnwritableOutputFails) {
  tool_test::TempFolder folder;
  tool_test::WriteFile(folder.File("hello.lst"), SampleListing());
  // The folder no/such does not exist. The listing itself is good, so the run gets as far as
  // saving before it fails, and the error follows on the line already begun on the screen.
  const ProgramRun run = RunProgram(CODEPICK_PROGRAM, {"hello.lst", "no/such/file"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.screen.find("Saving opcodes in string format...error!\nCannot write \"no/such/file\".\n"),
      std::string::npos)
      << run.screen;
}

}  // namespace
