// The compiler's edge cases: small sources with their result codes, the code
// section they give and the report line that tells the user.

#include <algorithm>

#include "compiler/compile_passes.h"
#include "compiler_test_support.h"

namespace {

using compiler_test::CompilerFixture;
using compiler_test::Hex;
using compiler_test::ToHex;

class CompilerEdges : public CompilerFixture {};

struct Case {
  const char* what;
  std::string source;
  std::int16_t result;
  // Spaces between the byte pairs are free, since the text goes through Hex before it is compared.
  // An empty string skips the check, as the error cases do.
  std::string code;         // the code section (hex) when the compile succeeds
  // Compared with whole lines of the report, so trailing blanks count, as in "Row: 2 ".
  std::string report_line;  // a line the report must hold ("" to skip)
};

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

TEST_F(CompilerEdges, Table) {
  // A record is a command byte, a count of operand words, then the words, low byte first.
  // Variables count from 0, and constants are 8192 plus a number from 1, so "01 20" is 0x2001, the
  // first constant. A target is a byte offset that takes two words. In the nested case the
  // comparisons fill bytes 0 to 9 and 10 to 19 and "dsp a" ends at 24, so the first } gives the
  // outer one 0x18; "dsp b" ends at 28, so the second gives the inner one 0x1C.
  const Case cases[] = {
      {"comments and empty lines only", "// one\r\n\r\n   \r\n\t// two", compiler::kCompileOk,
       "3F 00", ""},
      {"a line of 128 characters", "dsp \"" + Repeat('x', 122) + "\"", compiler::kCompileOk,
       "37 01 01 20 3F 00", ""},
      {"a line of 129 characters", "end\r\ndsp \"" + Repeat('x', 123) + "\"",
       compiler::kSourceBinary, "", "Halvo can only compile pure text KS5x code files."},
      {"LF-only line ends past 128 bytes",
       [] {
         std::string s;
         // Each round adds 10 bytes, so the source is 200 bytes without one carriage return. A
         // line feed alone does not end a line, which makes this a single line past the limit of
         // 128.
         for (int i = 0; i < 20; ++i) s += "%set a, 1\n";
         return s;
       }(),
       compiler::kSourceBinary, "", "'prog'"},
      {"LF-only source under 128 bytes is one line", "dsp 1\nend\n", compiler::kCompileOk,
       "37 01 01 20 3F 00", ""},
      {"%set a lacks an operand", "%set a", compiler::kTooFewOperands, "",
       "'%set' must have 2 variables at least."},
      {"%set a, b, c has one too many", "end\r\n\r\n%set a, b, c", compiler::kTooManyOperands, "",
       "'%set' can have at most 2 variables."},
      {"the row counts CProg lines", "end\r\n\r\n%set a, b, c", compiler::kTooManyOperands, "",
       "Row: 2 "},
      {"-5 is a variable", "%set a, -5", compiler::kCompileOk, "02 02 00 00 01 00 3F 00", ""},
      {".5 is a constant", "%set a, .5", compiler::kCompileOk, "02 02 00 00 01 20 3F 00", ""},
      {"5 is a constant", "%set a, 5", compiler::kCompileOk, "02 02 00 00 01 20 3F 00", ""},
      {"spaces around commas do not matter", "%set a ,10\r\n%set a,10", compiler::kCompileOk,
       "02 02 00 00 01 20 02 02 00 00 01 20 3F 00", ""},
      {"a label line drops the rest", "top: %set a, 1\r\nend", compiler::kCompileOk, "3F 00", ""},
      {"TAB then spaces leaves an empty first word", "\t  %set a, 1", compiler::kUnknownCommand, "",
       "'' (  %set a, 1 / " + Hex("05 00 00 00 04") + "%set" + Hex("02") + "a," + Hex("01") + "1)"},
      {"xRes 640 gives no command", "xRes 640\r\nend", compiler::kCompileOk, "3F 00", ""},
      {"a procedure call is rjmp", "call p\r\nend\r\nproc p\r\nend proc", compiler::kCompileOk,
       "53 00 3F 00 54 00", ""},
      {"jmp before loc", "jmp top\r\ntop:\r\nend", compiler::kLabelTwice, "", "'top'"},
      {"a label defined twice", "top:\r\ntop:", compiler::kLabelTwice, "",
       "COMPILER ERROR: Location already exist. (10:00:00 | 12-21-2026)"},
      {"jmp back to a label", "dsp a\r\ntop:\r\njmp top", compiler::kCompileOk,
       "37 01 00 00 40 02 04 00 00 00 3F 00", ""},
      {"jmp to a label no line defines goes to 0", "dsp a\r\njmp nowhere", compiler::kCompileOk,
       "37 01 00 00 40 02 00 00 00 00 3F 00", ""},
      {"two blocks one after the other", "i== a, b\r\ndsp a\r\n}\r\ni!= a, b\r\ndsp b\r\n}\r\nend",
       compiler::kCompileOk,
       "47 04 00 00 01 00 0E 00 00 00  37 01 00 00"
       "48 04 00 00 01 00 1C 00 00 00  37 01 01 00  3F 00",
       ""},
      {"a block inside a block: the first } closes the outer one",
       "i== a, b\r\ni!= a, b\r\ndsp a\r\n}\r\ndsp b\r\n}\r\nend", compiler::kCompileOk,
       "47 04 00 00 01 00 18 00 00 00  48 04 00 00 01 00 1C 00 00 00"
       "37 01 00 00  37 01 01 00  3F 00",
       ""},
      {"a comparison no } closes keeps target 0", "i>> a, b\r\nend", compiler::kCompileOk,
       "43 04 00 00 01 00 00 00 00 00 3F 00", ""},
      {"a stray } is ignored", "}\r\ndsp a\r\ndsp b\r\n}\r\nend", compiler::kCompileOk,
       "37 01 00 00 37 01 01 00 3F 00", ""},
      {"increment and decrement", "n++\r\nn--", compiler::kCompileOk,
       "00 01 00 00 01 01 00 00 3F 00", ""},
      {"an empty increment lacks its operand", "++", compiler::kTooFewOperands, "",
       "'f++' must have 1 variables at least."},
      {"commands with maximum 0 ignore their words", "noop 1, 2, 3\r\nend now",
       compiler::kCompileOk, "52 00 3F 00 3F 00", ""},
      {"an optional operand may be left out", "dsp\r\ndsp \"hi\"", compiler::kCompileOk,
       "37 00 37 01 01 20 3F 00", ""},
      {"the maximum 3 of $mid", "$mid a, 1, 2", compiler::kCompileOk,
       "32 03 00 00 01 20 02 20 3F 00", ""},
      {"commands are case-sensitive", "END", compiler::kUnknownCommand, "",
       "'END' (END / " + Hex("01 00 03") + "END)"},
      {"the word list of an unknown command is the raw token list", "say \"a b\" c",
       compiler::kUnknownCommand, "",
       "'say' (say \"a b\" c / " + Hex("03 00 03") + "say" + Hex("05") + "\"a b\"" + Hex("01") +
           "c)"},
      {"an end after the main part is not doubled", "dsp a\r\nend", compiler::kCompileOk,
       "37 01 00 00 3F 00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compile(c.source), c.result);
    if (!c.code.empty()) {
      const auto program = ReadProgram();
      // A failed ASSERT leaves the whole test, not just this round, so the cases after it do not
      // run. It is needed here because program is dereferenced next.
      ASSERT_TRUE(program);
      // The body is the code section followed by the constant pool. Cutting at code_length leaves
      // the pool out, so a case need not spell out its constants.
      EXPECT_EQ(
          ToHex(program->body.substr(0, static_cast<std::size_t>(program->header.code_length))),
          ToHex(Hex(c.code)));
    }
    if (c.result != compiler::kCompileOk) {
      const auto lines = ReportLines();
      // front() on an empty vector is undefined, so an absent report has to stop the test here.
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(lines.front().starts_with("COMPILER ERROR: ")) << lines.front();
      EXPECT_FALSE(ReadVFile("prog.ks5")) << "an error leaves no executable";
    }
    if (!c.report_line.empty()) {
      const auto lines = ReportLines();
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.report_line), lines.end())
          << "report line: " << c.report_line;
    }
    // The executable of the case before must not be taken for this one's.
    hlvfs::RemoveFiles(sys, "prog.ks5");
  }
}

TEST_F(CompilerEdges, ConstantsKeepTheirText) {
  struct Constant {
    const char* what;
    std::string source;
    // The pool entry: a two-byte length, low byte first, then the text without a terminator. The
    // quotes count, so "hello" has length 7.
    std::string pool;
  };
  const Constant cases[] = {
      {"quotes are part of the text", "dsp \"hello\"", Hex("07 00") + "\"hello\""},
      {"// between quotes is kept", "dsp \"a // b\" // comment", Hex("08 00") + "\"a // b\""},
      {"a comma between quotes is kept", "%set a, \"x,y\"", Hex("05 00") + "\"x,y\""},
      {"the text of an LF-only source keeps its line feeds", "dsp 1\nend\n",
       Hex("06 00") + "1\nend\n"},
  };
  for (const Constant& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Compile(c.source), compiler::kCompileOk);
    const auto program = ReadProgram();
    ASSERT_TRUE(program);
    // The pool starts where the code section ends and runs to the end of the body. Each source has
    // one constant, so the rest of the body must be exactly one entry.
    EXPECT_EQ(ToHex(program->body.substr(static_cast<std::size_t>(program->header.code_length))),
              ToHex(c.pool));
  }
}

TEST_F(CompilerEdges, ALoneSlashBesideACommentIsDropped) {
  // The comment is what makes the difference: with it "a/b" becomes "ab", without it the slash
  // stays. MainDiv.HFF shows this because it holds the main part's text after comments are cut and
  // before it is turned into code.
  ASSERT_EQ(Compile("dsp a/b // the slash goes"), compiler::kCompileOk);
  EXPECT_EQ(HostBytes("TEMP/MainDiv.HFF"), "dsp ab\r\n");
  ASSERT_EQ(Compile("dsp a/b"), compiler::kCompileOk);
  EXPECT_EQ(HostBytes("TEMP/MainDiv.HFF"), "dsp a/b\r\n");
}

TEST_F(CompilerEdges, Requirements) {
  // Requirement lines fill header fields and give no commands. Fractions are rounded to whole
  // numbers: 480.4 gives 480, 2.5 gives 2 and 3.5 gives 4.
  ASSERT_EQ(Compile("xRes 640\r\nyRes 480.4\r\nColors 2.5\r\nTXTxRes 3.5\r\nTXTyRes -2\r\n"
                    "xMem 100000\r\nend"),
            compiler::kCompileOk);
  auto program = ReadProgram();
  ASSERT_TRUE(program);
  EXPECT_EQ(program->header.xRes, 640);
  EXPECT_EQ(program->header.yRes, 480);
  EXPECT_EQ(program->header.Colors, 2);  // halves round to even
  EXPECT_EQ(program->header.TXTxRes, 4);
  EXPECT_EQ(program->header.TXTyRes, -2);
  EXPECT_EQ(program->header.xMem, 100000);

  // The first word only has to begin with the name; a later line wins; a
  // value past the field keeps to its end.
  ASSERT_EQ(Compile("xResolution 100\r\nxRes 200\r\nyRes 70000\r\nxMem 1e12\r\nColors junk"),
            compiler::kCompileOk);
  // Read again, because program still holds the header of the first compile.
  program = ReadProgram();
  ASSERT_TRUE(program);
  EXPECT_EQ(program->header.xRes, 200);
  // 70000 does not fit a signed 16-bit field and stops at its top, 32767. In the same way 1e12
  // stops at the 32-bit top in xMem. Text that is no number gives 0 and is not an error.
  EXPECT_EQ(program->header.yRes, 32767);
  EXPECT_EQ(program->header.xMem, 2147483647);
  EXPECT_EQ(program->header.Colors, 0);
}

TEST_F(CompilerEdges, MissingAndEmptySources) {
  EXPECT_EQ(compiler::CompileScript(sys, "nosuch", "nosuch.ks5"), compiler::kSourceMissing);
  std::vector<std::string> expected = {
      "COMPILER ERROR: Source does not appear to exist. (10:00:00 | 12-21-2026)", "", "'nosuch'"};
  EXPECT_EQ(ReportLines(), expected);
  // A path through directories that do not exist gives the same result as a missing file.
  EXPECT_EQ(compiler::CompileScript(sys, "missing/dir/x", "x.ks5"), compiler::kSourceMissing);

  WriteVFile("empty", "");
  // Only a source of zero bytes counts as empty here. One that holds just comments and blank lines
  // compiles to a lone end, as the table above shows.
  EXPECT_EQ(compiler::CompileScript(sys, "empty", "empty.ks5"), compiler::kSourceEmpty);
  expected = {"COMPILER ERROR: Source does not appear to contain any code. (10:00:00 | 12-21-2026)",
              "", "'empty'"};
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(CompilerEdges, ErrorReportsInFull) {
  ASSERT_EQ(Compile("end\r\n%set a, b, c"), compiler::kTooManyOperands);
  // The order is message, row, blank line, detail. The row line appears when the error belongs to
  // one line of the program; the binary source below has none. The exact text also relies on the
  // fixture's clock standing still.
  std::vector<std::string> expected = {
      "COMPILER ERROR: Too many variables passed. (10:00:00 | 12-21-2026)", "Row: 2 ", "",
      "'%set' can have at most 2 variables."};
  EXPECT_EQ(ReportLines(), expected);

  // With "dsp " and the quotes the line has 206 characters, well past the limit of 128.
  ASSERT_EQ(Compile("dsp \"" + Repeat('x', 200) + "\""), compiler::kSourceBinary);
  expected = {"COMPILER ERROR: Source appears to be binary. (10:00:00 | 12-21-2026)", "",
              "Halvo can only compile pure text KS5x code files.", "'prog'"};
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(CompilerEdges, AProgramThatCannotBeStoredIsAFailure) {
  struct Target {
    const char* executable;
  };
  // Four names that cannot be stored: one in a directory that does not exist, one with a > in it,
  // one with nothing after the slash, and FNF. The directory dir is made first, so "dir/" fails
  // for its empty last part and not for a missing directory.
  const Target targets[] = {{"nodir/prog.ks5"}, {"a>b"}, {"dir/"}, {"FNF"}};
  hlvfs::MakeDir(sys, "dir");
  WriteVFile("prog", "end");
  for (const Target& t : targets) {
    SCOPED_TRACE(t.executable);
    EXPECT_EQ(compiler::CompileScript(sys, "prog", t.executable), compiler::kExecutableNotStored);
    const std::vector<std::string> expected = {
        "COMPILER ERROR: Executable could not be stored. (10:00:00 | 12-21-2026)", "",
        std::string("'") + t.executable + "'"};
    EXPECT_EQ(ReportLines(), expected);
    // The listing is named after the source, not the executable, so this one name serves all four
    // targets.
    EXPECT_FALSE(ReadVFile("prog.debug")) << "no debug listing either";
  }
  // A directory of the executable's name does not keep a file from it.
  EXPECT_EQ(compiler::CompileScript(sys, "prog", "dir"), compiler::kCompileOk);
  EXPECT_TRUE(ReadProgram("dir"));
}

TEST_F(CompilerEdges, PathsFromTheCurrentDirectory) {
  hlvfs::MakeDir(sys, "src");
  hlvfs::MakeDir(sys, "out");
  WriteVFile("src/demo", "dsp \"hi\"");
  // Kept to show that compiling through paths leaves the current directory where it was.
  const std::int32_t root = sys.state.CurDir;
  EXPECT_EQ(compiler::CompileScript(sys, "src/demo", "out/demo.ks5"), compiler::kCompileOk);
  EXPECT_EQ(sys.state.CurDir, root);
  EXPECT_TRUE(ReadProgram("out/demo.ks5"));
  // The listing goes beside the source in src, although the executable goes to out.
  EXPECT_TRUE(ReadVFile("src/demo.debug"));
  EXPECT_FALSE(ReadVFile("demo.debug"));
}

TEST_F(CompilerEdges, SymbolTablesThatOverflowFailTheCompile) {
  // 8193 variables fit (numbers 0 to 8192); the next one has no room.
  std::string source;
  // Each line brings in two new variables. The loop makes 4097 lines, the last with v8192 and
  // v8193: v8192 takes the last free number and v8193 fails, hence row 4097 in the report. A lone
  // \r is enough to end a line.
  for (int i = 0; i <= 8193; i += 2) {
    source += "%set v" + std::to_string(i) + ", v" + std::to_string(i + 1) + "\r";
  }
  ASSERT_EQ(Compile(source), compiler::kSymbolTableFull);
  const std::vector<std::string> expected = {
      "COMPILER ERROR: Symbol table full. (10:00:00 | 12-21-2026)", "Row: 4097 ", "", "'v8193'"};
  EXPECT_EQ(ReportLines(), expected);

  source.clear();
  // Gives 8191 different constants, "0" to "8190". They are numbered from 1, so the last has
  // number 8191 and operand word 16383, just below 16384, where the words of system variables
  // begin.
  for (int i = 0; i < 8191; ++i) source += "dsp " + std::to_string(i) + "\r";
  ASSERT_EQ(Compile(source), compiler::kCompileOk);
  auto program = ReadProgram();
  ASSERT_TRUE(program);
  // The header's count is one more than the number of different constants, so 8192 here means 8191
  // texts.
  EXPECT_EQ(program->header.constant_count, 8192);
  // One more new text is what fails. A text already in the table would take no new number.
  ASSERT_EQ(Compile(source + "dsp 8191"), compiler::kSymbolTableFull);
}

TEST_F(CompilerEdges, WithoutTheWorkFolderNothingIsStored) {
  // Every work file fails to be written, so there is nothing to import: the
  // compile ends as one whose program could not be stored, and leaves no
  // program, listing, report or table behind.
  WriteVFile("prog", "%set a, 10\r\ndsp a\r\n");
  // Deleted on the host, behind the back of sys, and only after the source was written, so the
  // compile can still read its source.
  std::filesystem::remove_all(session.root / "TEMP");
  EXPECT_EQ(compiler::CompileScript(sys, "prog", "prog.ks5"), compiler::kExecutableNotStored);
  EXPECT_FALSE(ReadVFile("prog.ks5"));
  EXPECT_FALSE(ReadVFile("prog.debug"));
  EXPECT_FALSE(ReadVFile(compiler::kReportPath));
  // The symbol tables are kept in array files while compiling, so they must be gone after a failed
  // compile too.
  EXPECT_EQ(ArrayFileCount(), 0u);

  // With the folder back the same source compiles.
  sys.files().MakeFolder("TEMP");
  EXPECT_EQ(compiler::CompileScript(sys, "prog", "prog.ks5"), compiler::kCompileOk);
  EXPECT_TRUE(ReadProgram());
  // A finished compile removes its intermediate code file, so its absence here is the normal state
  // and no longer a sign that writing failed.
  EXPECT_FALSE(HostExists("TEMP/cc.c"));
}

}  // namespace
