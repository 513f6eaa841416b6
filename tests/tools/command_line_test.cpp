/*
 * Checks how the text after a program name is turned into options and file names, for two tools
 * that share one parser and differ in the profile handed to it. In the two large tables a row
 * pairs a command tail with the complete result expected, and ExpectLine compares them field by
 * field. The segpeel rows take up to three names and fill in extensions; the codepick rows take
 * two, the second running to the end of the line. Smaller tests cover the help words, the joining
 * of arguments into one tail and the search for an extension's dot.
 */
#include "tools/common/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/codepick/codepick.h"
#include "tools/segpeel/segpeel.h"

namespace {

// The rows fill this struct by position, so the order of the fields is part of the tables.
// Swapping two of the strings here would still compile, but the rows would then be compared with
// the wrong names.
struct Expected {
  bool binary_output;
  std::string variable_name;
  int line_width;
  std::string input_file;
  std::string base_name;
  std::string output_file;
  std::string symbol_file;
};

struct Case {
  const char* tail;
  Expected expected;
};

// Uses EXPECT for all fields, so one wrong field does not hide the others. The trace puts the tail
// in brackets, which keeps an empty tail or a stray blank visible in a failure.
void ExpectLine(const tools::CommandLine& line, const Expected& expected, const char* tail) {
  SCOPED_TRACE(std::string("tail: [") + tail + "]");
  EXPECT_EQ(line.binary_output, expected.binary_output);
  EXPECT_EQ(line.variable_name, expected.variable_name);
  EXPECT_EQ(line.line_width, expected.line_width);
  EXPECT_EQ(line.input_file, expected.input_file);
  EXPECT_EQ(line.base_name, expected.base_name);
  EXPECT_EQ(line.output_file, expected.output_file);
  EXPECT_EQ(line.symbol_file, expected.symbol_file);
}

// Missing names derive from the first one without its extension: "boot.o" gives the base "boot",
// hence "boot.BIN" under /bin and "boot.TXT". With no name at all they stay empty, as the row
// "/bin" shows. Widths pin the rounding: 12.5 gives 12 and 13.5 gives 14, so halves go to the even
// number; 1e12 is held at 2147483647, while 0 and "abc" leave the default of 70.
TEST(SegpeelCommandLine, OptionsNamesAndDefaults) {
  const std::vector<Case> cases{
      {"boot", {false, "op$", 70, "boot.OBJ", "boot", "boot.BAS", "boot.TXT"}},
      {"/bin boot", {true, "op$", 70, "boot.OBJ", "boot", "boot.BIN", "boot.TXT"}},
      {"-BiN boot.o", {true, "op$", 70, "boot.o", "boot", "boot.BIN", "boot.TXT"}},
      // After the first name "/bin" is a name: here the output, which gets an extension.
      {"boot /bin", {false, "op$", 70, "boot.OBJ", "boot", "/bin.BAS", "boot.TXT"}},
      {"/var:code$ /width:40 boot",
       {false, "code$", 40, "boot.OBJ", "boot", "boot.BAS", "boot.TXT"}},
      {"/VAR:Code$ -Width:40 boot",
       {false, "Code$", 40, "boot.OBJ", "boot", "boot.BAS", "boot.TXT"}},
      {"/var:   spaced$ boot", {false, "spaced$", 70, "boot.OBJ", "boot", "boot.BAS", "boot.TXT"}},
      // A second variable option appends; a value stops at the next marker.
      {"/var:ab /var:cd$ x", {false, "abcd$", 70, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      {"/var:code$/bin x", {true, "code$", 70, "x.OBJ", "x", "x.BIN", "x.TXT"}},
      {"/width:abc x", {false, "op$", 70, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      {"/width:0 x", {false, "op$", 70, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      {"/width:12.5 x", {false, "op$", 12, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      {"/width:13.5 x", {false, "op$", 14, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      {"/width:1e2 x", {false, "op$", 100, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      {"/width:1e12 x", {false, "op$", 2147483647, "x.OBJ", "x", "x.BAS", "x.TXT"}},
      // A dot only in a folder part is no extension.
      {"..\\src\\boot",
       {false, "op$", 70, "..\\src\\boot.OBJ", "..\\src\\boot", "..\\src\\boot.BAS",
        "..\\src\\boot.TXT"}},
      {"../src.d/boot",
       {false, "op$", 70, "../src.d/boot.OBJ", "../src.d/boot", "../src.d/boot.BAS",
        "../src.d/boot.TXT"}},
      {"prog.v2.obj", {false, "op$", 70, "prog.v2.obj", "prog.v2", "prog.v2.BAS", "prog.v2.TXT"}},
      // The second comma closes an output name that never started.
      {"a,,c", {false, "op$", 70, "a.OBJ", "a", "a.BAS", "c.TXT"}},
      {"a , , c", {false, "op$", 70, "a.OBJ", "a", "a.BAS", "c.TXT"}},
      {"a,b,c", {false, "op$", 70, "a.OBJ", "a", "b.BAS", "c.TXT"}},
      {"/bin a b c", {true, "op$", 70, "a.OBJ", "a", "b.BIN", "c.TXT"}},
      {"a b.raw c.sym", {false, "op$", 70, "a.OBJ", "a", "b.raw", "c.sym"}},
      // The symbol file takes the rest of the line.
      {"a b sym file,x", {false, "op$", 70, "a.OBJ", "a", "b.BAS", "sym file,x.TXT"}},
      {"/home/me/boot.obj /tmp/b.bas",
       {false, "op$", 70, "/home/me/boot.obj", "/home/me/boot", "/tmp/b.bas", "/home/me/boot.TXT"}},
      {"/bin/boot",
       {false, "op$", 70, "/bin/boot.OBJ", "/bin/boot", "/bin/boot.BAS", "/bin/boot.TXT"}},
      {"/bin", {true, "op$", 70, "", "", "", ""}},
      {"", {false, "op$", 70, "", "", "", ""}},
  };
  for (const Case& row : cases) {
    const tools::ParsedCommandLine parsed = tools::ParseCommandLine(row.tail, segpeel::kProfile);
    EXPECT_FALSE(parsed.help_requested) << row.tail;
    ExpectLine(parsed.line, row.expected, row.tail);
  }
}

// The symbol file stays empty in these rows because there is no third name. A default output still
// gets BAS or BIN, but a typed one gets no extension: "prog /bin" yields "/bin" here, where
// segpeel's "boot /bin" yields "/bin.BAS".
TEST(CodepickCommandLine, TwoNamesOutputTakesTheRest) {
  const std::vector<Case> cases{
      {"prog", {false, "Opcode$", 70, "prog.LST", "prog", "prog.BAS", ""}},
      {"/bin prog", {true, "Opcode$", 70, "prog.LST", "prog", "prog.BIN", ""}},
      // A given output name is used as it stands, blanks and commas included.
      {"prog out", {false, "Opcode$", 70, "prog.LST", "prog", "out", ""}},
      {"prog, my out,x.bin", {false, "Opcode$", 70, "prog.LST", "prog", "my out,x.bin", ""}},
      {"prog /bin", {false, "Opcode$", 70, "prog.LST", "prog", "/bin", ""}},
      {"/var:code$ /width:40 a.lst", {false, "code$", 40, "a.lst", "a", "a.BAS", ""}},
      {"..\\src\\boot",
       {false, "Opcode$", 70, "..\\src\\boot.LST", "..\\src\\boot", "..\\src\\boot.BAS", ""}},
      // An argument that is no option word is a path, an absolute one too,
      // even where it begins like an option ("/h...", "/bin/...").
      {"/home/me/x.lst",
       {false, "Opcode$", 70, "/home/me/x.lst", "/home/me/x", "/home/me/x.BAS", ""}},
      {"/bin /bin/x.lst /tmp/out", {true, "Opcode$", 70, "/bin/x.lst", "/bin/x", "/tmp/out", ""}},
      {"/var:v$ /h/x", {false, "v$", 70, "/h/x.LST", "/h/x", "/h/x.BAS", ""}},
      {"-x.lst", {false, "Opcode$", 70, "-x.lst", "-x", "-x.BAS", ""}},
  };
  for (const Case& row : cases) {
    const tools::ParsedCommandLine parsed = tools::ParseCommandLine(row.tail, codepick::kProfile);
    EXPECT_FALSE(parsed.help_requested) << row.tail;
    ExpectLine(parsed.line, row.expected, row.tail);
  }
}

// A help word counts only before the first name and only as a whole word: "/bin /? boot" asks for
// help, "boot /?" does not, and "/home/x" and "/?x" are names although they begin like one. Both
// profiles must agree on each row.
TEST(ToolCommandLine, HelpOnlyAmongTheOptions) {
  struct HelpCase {
    const char* tail;
    bool help;
  };
  const std::vector<HelpCase> cases{
      {"/?", true},       {"-?", true},           {"/h", true},       {"-H", true},
      {"--help", true},   {"/bin /? boot", true}, {"/HELP", true},    {"boot /?", false},
      {"boot -h", false}, {"/bin boot", false},   {"/home/x", false}, {"/?x", false},
  };
  for (const HelpCase& row : cases) {
    EXPECT_EQ(tools::ParseCommandLine(row.tail, segpeel::kProfile).help_requested, row.help)
        << "tail: [" << row.tail << "]";
    EXPECT_EQ(tools::ParseCommandLine(row.tail, codepick::kProfile).help_requested, row.help)
        << "tail: [" << row.tail << "]";
  }
}

// Arguments are joined with one blank, and only the outer ends are trimmed. "  a" and "out file  "
// become "a out file", so the blank inside an argument survives but can no longer be told from one
// between arguments. Two blank arguments join to three blanks, which trim to nothing.
TEST(ToolCommandLine, TailJoinsArgumentsAndTrimsBlanks) {
  struct TailCase {
    std::vector<const char*> arguments;
    std::string tail;
  };
  const std::vector<TailCase> cases{
      {{}, ""},
      {{"Boot.Obj"}, "Boot.Obj"},
      {{"/bin", "a,,c"}, "/bin a,,c"},
      {{"  a", "out file  "}, "a out file"},
      {{" ", " "}, ""},
  };
  for (const TailCase& row : cases) {
    EXPECT_EQ(tools::ReadCommandTail(row.arguments), row.tail) << "expected [" << row.tail << "]";
  }
}

// The result is an index into the whole name, not into its last part: in "a/b.c" the dot is at 3.
// Both slash kinds end the search, and a leading dot counts, so ".hidden" gives 0.
TEST(ToolCommandLine, ExtensionSearchStopsAtFolderSeparators) {
  struct DotCase {
    const char* name;
    std::size_t dot;
  };
  const std::vector<DotCase> cases{
      {"boot.obj", 4},
      {"boot", std::string::npos},
      {"a.b\\c", std::string::npos},
      {"a.b/c", std::string::npos},
      {"a/b.c", 3},
      {".hidden", 0},
      {"", std::string::npos},
  };
  for (const DotCase& row : cases) {
    EXPECT_EQ(tools::FindExtensionDot(row.name), row.dot) << row.name;
  }
}

}  // namespace
