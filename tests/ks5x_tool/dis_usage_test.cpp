// ks5x dis: the compiler's debug listing while it still describes the
// program, else a listing made from the records; and the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "tools/ks5x/listing.h"

namespace {

using ks5x_tool_test::ToolFixture;

// Two blocks, a jump back to a label and a procedure call.
const std::vector<std::string> kBlocks = {
    "%set n, 3",       "top:",     "i>> n, 0", "shw n", "n--",      "jmp top",        "}",
    "i== sys.xRes, 0", "call bye", "}",        "end",   "proc bye", "dsp \"bye\\n\"", "end proc",
};

// Positions advance by 2 bytes plus 2 per word: i>> at 6 has two operands and a two-word target,
// 10 bytes, so shw sits at 16. Labels and closing braces produce no record of their own; they
// survive as targets, such as 30 just past the jmp. The body exceeds the code by 15 bytes: three
// constants with 2 length bytes and 1, 1 and 7 characters. The constant count is one higher than
// that, 4.
const std::vector<std::string> kRecordListing = {
    "; table version 51, 10 records, 50 code bytes, 65 body bytes",
    "; variables 1, locations 3, constants 4",
    "; needs xRes 0, yRes 0, Colors 0, TXTxRes 0, TXTyRes 0, xMem 0",
    "   Pos  CMD   Operands",
    "     0  %set  v0, 3",
    "     6  i>>   v0, 0 -> 30",
    "    16  shw   v0",
    "    20  f--   v0",
    "    24  jmp   -> 6",
    "    30  i==   sys.xRes, 0 -> 42",
    "    40  rjmp",
    "    42  end",
    "    44  dsp   \"bye\\n\"",
    "    48  jret",
};

// Runs dis and requires success with a silent stderr before handing back the lines. The checks are
// EXPECT because the ASSERT macros can't be used in a function that returns a value.
class Dis : public ToolFixture {
 protected:
  std::vector<std::string> Listed(const std::string& path) {
    const auto result = Tool({"dis", path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return ks5x_tool::LinesOf(result.out);
  }
};

TEST_F(Dis, ListsTheCompilersListingWhileItFitsElseTheRecords) {
  const std::string source = WriteSource("blocks.k", kBlocks);
  ASSERT_EQ(Tool({"compile", source}).status, 0);
  const std::string program = Path("blocks.k.ks5");
  // Read into memory once, so the comparisons below keep the original listing after the file on
  // disk is overwritten.
  const std::vector<std::string> debug = ks5x_tool::LinesOf(ReadBytes("blocks.k.debug"));
  ASSERT_EQ(debug.size(), 11u) << "the head and ten records";
  // The columns are position, command, its number, the words and the record length. Word 8194 is
  // the second constant, the 0 compared against; 30 is the jump target.
  EXPECT_EQ(debug[2], " 6   i>>  ( 67)   0 8194 30      10");

  EXPECT_EQ(Listed(program), debug) << "the listing beside the program";
  EXPECT_EQ(Listed(source), debug) << "a source is compiled in memory";

  // A listing of another program no longer describes this one.
  WriteBytes("blocks.k.debug",
             "Pos  CMD  CMDC    Extra Info     CLen\r\n 0   end  ( 63)                  2\r\n");
  // The replaced listing holds a single end at position 0, which can't match ten records, so dis
  // builds its lines from the program itself.
  EXPECT_EQ(Listed(program), kRecordListing);
  // Must stop the test on failure: the last check expects the same lines as the one above, so a
  // file left in place would go unnoticed.
  ASSERT_EQ(std::remove(Path("blocks.k.debug").c_str()), 0);
  EXPECT_EQ(Listed(program), kRecordListing) << "no listing beside it";
}

TEST_F(Dis, NoProgramIsAnErrorLine) {
  // These eight bytes carry the right identification but no further header fields, so matching the
  // magic is not enough to be accepted. The escape \x03 ends at J because J is not a hex digit.
  WriteBytes("cut.ks5", "KS51\x23\x03JP");
  struct Case {
    std::string path;
    std::string err;
  };
  const std::vector<Case> cases = {
      {Path("none.ks5"), "not found"},
      {Path("cut.ks5"), "not a KS5x program"},
  };
  for (const Case& c : cases) {
    const auto result = Tool({"dis", c.path});
    EXPECT_EQ(result.status, 1) << c.path;
    EXPECT_EQ(result.err, "ks5x: " + c.path + ": " + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
}

// Calls RunTool directly with string streams. Misuse of the command line gives status 2 and writes
// to stderr alone, while help gives 0 and writes to stdout alone. The bad options are reported
// without any complaint about the program named a.
TEST(CommandLine, UsageHelpAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_start;  // empty: nothing on stdout
    std::string err_start;  // empty: nothing on stderr
  };
  const std::vector<Case> cases = {
      {{}, 2, "", "usage: ks5x COMMAND"},
      {{"--help"}, 0, "usage: ks5x COMMAND", ""},
      {{"compile", "--help"}, 0, "usage: ks5x compile SRC [EXE]", ""},
      {{"run", "--help"}, 0, "usage: ks5x run PROG", ""},
      {{"dis", "--help"}, 0, "usage: ks5x dis PROG", ""},
      {{"link"}, 2, "", "ks5x: unknown command link (ks5x --help)\n"},
      {{"compile"},
       2,
       "",
       "ks5x compile: compile takes SRC and at most EXE (ks5x compile --help)\n"},
      {{"run"}, 2, "", "ks5x run: run needs a PROG (ks5x run --help)\n"},
      {{"run", "a", "b"}, 2, "", "ks5x run: run takes one PROG"},
      {{"run", "a", "--mode", "12"}, 2, "", "ks5x run: --mode knows only 13"},
      {{"run", "a", "--max-steps", "0"},
       2,
       "",
       "ks5x run: --max-steps needs a whole number above 0"},
      {{"run", "a", "--max-steps=5x"}, 2, "", "ks5x run: --max-steps needs a whole number above 0"},
      {{"run", "a", "--png"}, 2, "", "ks5x run: --png needs a value"},
      {{"run", "a", "--fast"}, 2, "", "ks5x run: unknown option --fast"},
      {{"dis"}, 2, "", "ks5x dis: dis takes one PROG"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& arg : c.args) shown += arg + " ";
    std::ostringstream out, err;
    EXPECT_EQ(ks5x_tool::RunTool(c.args, out, err), c.status) << shown;
    // Searching backwards from position 0 tests for a prefix. An empty prefix matches any text, so
    // the comparison of empty() below is what proves a stream stayed silent.
    EXPECT_EQ(out.str().rfind(c.out_start, 0), 0u) << shown << out.str();
    EXPECT_EQ(out.str().empty(), c.out_start.empty()) << shown;
    EXPECT_EQ(err.str().rfind(c.err_start, 0), 0u) << shown << err.str();
    EXPECT_EQ(err.str().empty(), c.err_start.empty()) << shown;
  }
}

TEST_F(ToolFixture, CompileWritesTheProgramAndListingButNeverOverItsSource) {
  // The source is written with CR LF line ends, which the check after the refused compile relies
  // on to show the file is unchanged.
  const std::string source = WriteSource("a.k", {"shw 1"});
  const auto same = Tool({"compile", source, source});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.err, "ks5x: " + source + ": the program would replace its source\n");
  EXPECT_EQ(ReadBytes("a.k"), "shw 1\r\n");

  const auto fine = Tool({"compile", source, Path("b.ks5")});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.out.rfind("'a.k' compiled to 'b.ks5' without error. (", 0), 0u) << fine.out;
  EXPECT_EQ(ReadBytes("b.ks5").substr(0, 4), "KS51");
  // The listing is named after the source, not after the chosen program name b.ks5.
  EXPECT_EQ(ReadBytes("a.k.debug").rfind("Pos  CMD  CMDC", 0), 0u);

  // Linux line ends read as the editor's.
  WriteBytes("lf.k", "shw 1\n");
  ASSERT_EQ(Tool({"compile", Path("lf.k"), Path("lf.ks5")}).status, 0);
  // Equal bytes prove that a bare LF ends a line just as CR LF does, leaving no trace in the
  // program.
  EXPECT_EQ(ReadBytes("lf.ks5"), ReadBytes("b.ks5"));

  const auto missing = Tool({"compile", Path("gone.k")});
  EXPECT_EQ(missing.status, 1);
  // Compiler errors go to stdout, unlike the tool's own refusal above, which goes to stderr. The
  // count is asserted because lines[2] is read next.
  const std::vector<std::string> lines = ks5x_tool::LinesOf(missing.out);
  ASSERT_EQ(lines.size(), 3u) << missing.out;
  EXPECT_EQ(lines[0].rfind("COMPILER ERROR: Source does not appear to exist. (", 0), 0u);
  EXPECT_EQ(lines[2], "'gone.k'");
}

}  // namespace
