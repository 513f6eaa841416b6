/*
 * Runs the shell's built-in commands as typed lines and checks what they leave behind: screen text
 * and colours, stored files, directories and the current directory. BuiltinsTest adds a work
 * directory to the shared shell fixture, and LsTest fills that directory with entries for every
 * colour ls uses. Names without a path are resolved from sys.state.CurDir, so a test has to enter
 * its directory before it writes files there. Compiling and editing go through hooks, which the
 * tests replace to record what the commands hand over.
 */
#include "shell/builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/identity.h"
#include "shell/file_commands.h"
#include "shell/shell_test_support.h"

namespace {

using shell_test::ShellFixture;

const std::string kBanner = core::kReleaseBanner;
// Compiled-program heads: magic, table version, marker.
const std::string kProgram51 = std::string("KS51\x23\x03JP", 8) + "rest";
// The two digits are the table version: 52 is above the 51 of the shell and counts as newer, while
// 50 below is an ordinary program. The escape \x03 ends before J, which is no hex digit, so the
// literal has exactly eight bytes.
const std::string kProgram52 = std::string("KS52\x23\x03JP", 8);
const std::string kProgram50 = std::string("KS50\x23\x03JP", 8);

class BuiltinsTest : public ShellFixture {
 protected:
  // Works in a fresh directory, away from the Halvo folder at the root.
  void EnterWorkDir() {
    // The directory is made relative to the current one, and WalkPath then moves sys.state.CurDir
    // into it. The names a test uses afterwards are resolved there.
    hlvfs::MakeDir(sys, "work");
    ASSERT_NE(hlvfs::WalkPath(sys, "work/"), hlvfs::kDirNotFound);
  }
  // Counts over all rows, so the result does not depend on where long text wraps.
  int ScreenCount(char c) {
    int count = 0;
    for (int row = 1; row <= sys.screen().rows(); ++row) {
      const std::string text = sys.screen().RowText(row);
      count += static_cast<int>(std::count(text.begin(), text.end(), c));
    }
    return count;
  }
};

// --- clear, ver ------------------------------------------------------------

TEST_F(BuiltinsTest, ClearEmptiesTheScreen) {
  sys.screen().PrintLine("old text");
  Run("clear");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(sys.screen().row(), 1);
}

TEST_F(BuiltinsTest, VerShowsBannerAndBuildInTheirColours) {
  Run("ver");
  EXPECT_EQ(Lines(), (std::vector<std::string>{kBanner, "Build:-1"}));
  EXPECT_EQ(ColourOf("Tollbrook"), 10);
  EXPECT_EQ(ColourOf("Build:"), 9);
  EXPECT_EQ(sys.screen().foreground(), 7);
  // The banner takes row 1, the build line row 2 and the empty line row 3, which puts the cursor
  // on row 4.
  EXPECT_EQ(sys.screen().row(), 4) << "the build line's carriage return leaves an empty line";
}

// --- help ------------------------------------------------------------------

TEST_F(BuiltinsTest, HelpWritesItsFileAndShowsItInCyan) {
  const std::string text = shell::HelpText();
  ASSERT_TRUE(
      text.starts_with(kBanner + " built in command prompt help.\r\n\r\nCommand list:\r\n"));
  EXPECT_TRUE(text.ends_with("\r\nexit                          Exit Halvo"));
  EXPECT_NE(
      text.find("\r\ncat [source]. . . . . . . . . Display content of [source] on screen. \r\n"),
      std::string::npos);
  // The last line has no line end, so 23 lines hold 22 line feeds. On the screen they become 24
  // because one of them wraps.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22) << "23 lines";

  for (const char* word : {"help", "/?", "-?"}) {
    Run("clear");
    Run(word);
    // The text goes to a host file first and is also kept as a virtual file. Both must hold the
    // same bytes as HelpText, with its CR LF pairs unchanged.
    EXPECT_EQ(HostBytes("TEMP/help.msg"), text) << word;
    EXPECT_EQ(ReadVFile(".../Halvo/Shell.help"), text) << word;
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 23u) << word;
    EXPECT_EQ(lines[0], kBanner + " built in command prompt help.") << word;
    // One help line is 81 characters long and wraps.
    EXPECT_EQ(lines.size(), 24u) << word;
    EXPECT_EQ(lines.back(), "exit                          Exit Halvo") << word;
    EXPECT_EQ(ColourOf("Command list:"), 3) << word;
  }
}

TEST_F(BuiltinsTest, HelpIntoAFileShowsNothing) {
  EnterWorkDir();
  // A redirection changes where the text goes in addition to the shell's own copy, which is
  // checked as well. With no name after ">" the file is Shell.help in the current directory.
  Run("help > mine");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(ReadVFile("mine"), shell::HelpText());
  EXPECT_EQ(ReadVFile(".../Halvo/Shell.help"), shell::HelpText());
  Run("help >");
  EXPECT_EQ(ReadVFile("Shell.help"), shell::HelpText()) << "the default target";
}

// --- cat -------------------------------------------------------------------

TEST_F(BuiltinsTest, CatWithoutArgumentShowsOnlyAnEmptyLine) {
  Run("cat");
  EXPECT_TRUE(Lines().empty());
  // Lines() is empty here with or without the empty line, so the cursor row is what proves that
  // one was printed.
  EXPECT_EQ(sys.screen().row(), 2);
  EXPECT_EQ(HostBytes("TEMP/cat.cat"), "");
}

TEST_F(BuiltinsTest, CatShowsItsSourcesInCyanAndMissingOnesFirstInRed) {
  EnterWorkDir();
  WriteVFile("a", "AAA\r\n");
  WriteVFile("b", "BBB");
  // The missing file stands second but its error comes first: the sources are gathered before
  // their content is shown. A missing source does not stop the ones after it.
  Run("cat a missing b");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ERROR: File not found.", "AAA", "BBB"}));
  EXPECT_EQ(ColourOf("ERROR"), 12);
  EXPECT_EQ(ColourOf("AAA"), 3);
  EXPECT_EQ(sys.screen().foreground(), 7);
}

TEST_F(BuiltinsTest, CatReportsAMissingDirectoryAndKeepsTheCurrentOne) {
  EnterWorkDir();
  hlvfs::MakeDir(sys, "sub");
  WriteVFile("sub/inner", "inside");
  const std::int32_t here = sys.state.CurDir;
  // One source has a directory that does not exist and the other lies in a subdirectory. Neither
  // lookup may leave the user somewhere else, so CurDir is compared afterwards.
  Run("cat nodir/x sub/inner");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ERROR: Path not found.", "inside"}));
  EXPECT_EQ(sys.state.CurDir, here);
}

TEST_F(BuiltinsTest, CatIntoTargetsCopiesToEachAndShowsNothing) {
  EnterWorkDir();
  WriteVFile("a", "alpha");
  WriteVFile("b", "old content of b");
  // The old content of b is longer than "alpha", so a copy that only wrote over its beginning
  // would leave a tail and fail the comparison.
  Run("cat a > b c");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(ReadVFile("b"), "alpha");
  EXPECT_EQ(ReadVFile("c"), "alpha");
  // Several sources, and a second ">" that is skipped.
  WriteVFile("my file", "two");
  // The quotes keep "my file" one source. The sources are joined with nothing between them, which
  // gives "alphatwo" in both targets, and the second ">" must not become a file name.
  Run("cat a \"my file\" > d > e");
  EXPECT_EQ(ReadVFile("d"), "alphatwo");
  EXPECT_EQ(ReadVFile("e"), "alphatwo");
  EXPECT_EQ(ReadVFile(">"), std::nullopt);
}

// A list whose count cannot take a record: the command that wanted one says
// so in red instead of seeming to succeed.
TEST_F(BuiltinsTest, ACreationTheStoreRefusesIsReportedInRed) {
  struct Case {
    const char* line;
    std::string_view list;
    const char* count;  // little-endian
    const char* error;
  } cases[] = {
      {"md newdir", hlvfs::kDirListPath, "\xff\x7f",
       "ERROR: DirList.hfd count 32767 is damaged: run hlvfs check --repair."},
      {"cat > copy", hlvfs::kFileListPath, "\xff\xff",
       "ERROR: FileList.hff count -1 is damaged: run hlvfs check --repair."},
  };
  // Each case damages one list, runs the command that needs a new record in it and puts the list
  // back, so the next case starts with a sound store.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sys.screen().Cls();
    WriteVFile("a", "alpha");
    // The list is read after "a" has been written, so putting these bytes back keeps that file's
    // record.
    std::string bytes = HostBytes(c.list);
    const std::string before = bytes;
    // The count is the first two bytes, low byte first and signed: ff 7f is 32767 and ff ff is -1.
    // The length 2 is given so that exactly two bytes are replaced.
    bytes.replace(0, 2, std::string(c.count, 2));
    {
      // The block closes the stream before Run, so the command finds the damaged count on disk and
      // not in a buffer.
      std::ofstream out(sys.files().Resolve(c.list), std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    Run(c.line);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.error);
    EXPECT_EQ(ColourOf("ERROR"), 12);
    EXPECT_EQ(sys.screen().foreground(), 7);
    // The temporary stream is closed at the end of this statement, which writes the undamaged
    // bytes back before the next case.
    std::ofstream(sys.files().Resolve(c.list), std::ios::binary | std::ios::trunc) << before;
  }
}

// A CR LF pair counts as one line end only when both bytes are in the same 512-byte block. With
// 511 dots the CR alone moves from row 7 to row 8, and the LF opening the next block is shown as a
// character before Z.
TEST_F(BuiltinsTest, CatEndsLinesAtCrLfWithinEachBlock) {
  EnterWorkDir();
  struct Case {
    const char* name;
    std::string content;
    int row;  // the row to look at
    std::string expected;
  } cases[] = {
      {"pair", "one\r\ntwo\rthree", 1, "one"},
      {"lone CR", "one\r\ntwo\rthree", 3, "three"},
      {"lone LF is a character", "x\ny", 1, "x\ny"},
      // 510 dots and CR LF: the pair lies within the first 512-byte block
      // (the dots fill six rows and 30 columns of the seventh).
      {"pair inside a block", std::string(510, '.') + "\r\nZ", 8, "Z"},
      // 511 dots: the CR ends the first block and the LF opens the second.
      {"pair across blocks", std::string(511, '.') + "\r\nZ", 8, "\nZ"},
  };
  for (const auto& c : cases) {
    Run("clear");
    WriteVFile("f", c.content);
    Run("cat f");
    std::string row = sys.screen().RowText(c.row);
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.expected) << c.name;
    // The file is removed so that the next case creates it anew.
    Run("rf f");
  }
}

TEST_F(BuiltinsTest, CatShowsOnlyTheBytesOfTheLastShortBlock) {
  EnterWorkDir();
  // 600 bytes are one full block of 512 and a short one of 88. Showing the whole buffer for the
  // second block would give more than 600.
  WriteVFile("f", std::string(600, 'x'));
  Run("cat f");
  EXPECT_EQ(ScreenCount('x'), 600);
}

// --- ls --------------------------------------------------------------------

class LsTest : public BuiltinsTest {
 protected:
  // Runs before every ls test. The files are written as plain, prog, newer, old, and that order
  // shows in the marker lines of the stored listing.
  LsTest() {
    EnterWorkDir();
    hlvfs::MakeDir(sys, "d1");
    WriteVFile("plain", "text");
    WriteVFile("prog", kProgram51);
    WriteVFile("newer", kProgram52);
    WriteVFile("old", kProgram50);
  }

  // What ls stores for the fixture: markers go out in every pass.
  static std::string Stored() {
    // The number in a marker is the colour of the entry. After the directories come three passes
    // over the files, for programs, newer programs and others. Each pass writes the marker of
    // every file but the name only of its own kind: the first gives 07, 10 with prog, 02, 10 with
    // old, and the second gives 07, 10, 02 with newer, 10.
    const char* lines[] = {"//*cc09", "d1",      "//*cc07", "//*cc10", "prog",    "//*cc02",
                           "//*cc10", "old",     "//*cc07", "//*cc10", "//*cc02", "newer",
                           "//*cc10", "//*cc07", "plain",   "//*cc10", "//*cc02", "//*cc10"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
  }
};

TEST_F(LsTest, ShowsDirectoriesThenTheThreeKindsOfFileInTheirColours) {
  Run("ls");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"d1", "prog", "old", "newer", "plain"}));
  struct Case {
    const char* name;
    int colour;
  } cases[] = {{"d1", 9}, {"prog", 10}, {"old", 10}, {"newer", 2}, {"plain", 7}};
  for (const auto& c : cases) EXPECT_EQ(ColourOf(c.name), c.colour) << c.name;
  // Five names fill rows 1 to 5 and the empty line is row 6.
  EXPECT_EQ(sys.screen().row(), 7) << "an empty line follows the names";
  EXPECT_EQ(sys.screen().foreground(), 7);
}

TEST_F(LsTest, StoresTheListingWithItsMarkerLines) {
  // The listing does not name "out" itself, so the names are collected before the target is
  // created.
  Run("ls > out");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(ReadVFile("out"), Stored());
  EXPECT_EQ(HostBytes("TEMP/ls.lst"), Stored());

  // Only plain and prog match. The directory marker is written although no directory does, and the
  // two file markers come back in each of the three passes.
  Run("ls p* > out2");
  EXPECT_EQ(ReadVFile("out2"),
            "//*cc09\r\n//*cc07\r\n//*cc10\r\nprog\r\n//*cc07\r\n//*cc10\r\n"
            "//*cc07\r\nplain\r\n//*cc10\r\n");
  Run("ls >");
  EXPECT_TRUE(ReadVFile("ls.list").has_value());
  // No file matches d*, so the three passes add no markers after the directory.
  Run("ls d* >");
  EXPECT_EQ(ReadVFile("ls.list"), "//*cc09\r\nd1\r\n");
}

// A star may stand at either end or at both. A mask that matches nothing shows no names and no
// error, unlike a mask whose directory is missing.
TEST_F(LsTest, MasksSelectTheNames) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  } cases[] = {
      {"ls *", {"d1", "prog", "old", "newer", "plain"}},
      {"ls p*", {"prog", "plain"}},
      {"ls *d", {"old"}},
      {"ls *e*", {"newer"}},
      {"ls nothing", {}},
  };
  for (const auto& c : cases) {
    Run("clear");
    Run(c.line);
    EXPECT_EQ(Lines(), c.expected) << c.line;
  }
}

TEST_F(LsTest, AListingOfAnotherDirectoryIsClassifiedThere) {
  // The names are those of the current directory with the contents exchanged. If ls read the files
  // of the current directory instead of sub, the two colours would be swapped.
  hlvfs::MakeDir(sys, "sub");
  WriteVFile("sub/prog", "not a program");
  WriteVFile("sub/plain", kProgram51);
  Run("ls sub/*");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"plain", "prog"}));
  EXPECT_EQ(ColourOf("plain"), 10);
  EXPECT_EQ(ColourOf("prog"), 7);
}

TEST_F(LsTest, AMaskWhoseDirectoryDoesNotResolveIsReported) {
  Run("ls nodir/*");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ERROR: Path not found."}));
  EXPECT_EQ(ColourOf("ERROR"), 12);
  // The failed lookup must not leave an empty target behind.
  Run("ls nodir/* > out");
  EXPECT_EQ(ReadVFile("out"), std::nullopt);
}

// The second argument is the table version to compare with: 00 and 51 are not above "51", while 52
// and 5A are. A lower-case magic, a wrong last byte of the marker or a head of only seven bytes
// makes the content an ordinary file.
TEST(ClassifyContent, ByTheFirstEightBytes) {
  struct Case {
    std::string head;
    shell::FileKind expected;
  } cases[] = {
      {std::string("KS51\x23\x03JP", 8), shell::FileKind::kProgram},
      {std::string("KS00\x23\x03JP", 8), shell::FileKind::kProgram},
      {std::string("KS52\x23\x03JP", 8), shell::FileKind::kNewerProgram},
      {std::string("KS5A\x23\x03JP", 8), shell::FileKind::kNewerProgram},
      {std::string("ks51\x23\x03JP", 8), shell::FileKind::kOther},
      {std::string("KS51\x23\x03JQ", 8), shell::FileKind::kOther},
      {std::string("KS51\x23\x03J", 7), shell::FileKind::kOther},
      {"", shell::FileKind::kOther},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::ClassifyContent(c.head, "51"), c.expected) << c.head;
  }
}

// --- md, rd, rf ------------------------------------------------------------

TEST_F(BuiltinsTest, RdAndRfWithAStarActOnEverything) {
  EnterWorkDir();
  hlvfs::MakeDir(sys, "d1");
  hlvfs::MakeDir(sys, "d1/inner");
  hlvfs::MakeDir(sys, "d2");
  WriteVFile("f1", "1");
  WriteVFile("x.txt", "2");
  WriteVFile("d1/inner/deep", "3");
  // d1 holds a directory with a file in it, so rd has to remove directories that are not empty.
  Run("rd *");
  EXPECT_FALSE(DirExists("d1"));
  EXPECT_FALSE(DirExists("d2"));
  EXPECT_TRUE(ReadVFile("f1").has_value()) << "rd leaves files alone";
  hlvfs::MakeDir(sys, "d3");
  Run("rf *");
  EXPECT_FALSE(ReadVFile("f1").has_value());
  EXPECT_FALSE(ReadVFile("x.txt").has_value());
  EXPECT_TRUE(DirExists("d3")) << "rf leaves directories alone";
}

// A star with other characters around it is matched as a pattern and not taken as everything:
// *.txt spares b.dat, and ki* takes kill but not keep.
TEST_F(BuiltinsTest, AStarInsideALongerMaskStays) {
  EnterWorkDir();
  WriteVFile("a.txt", "1");
  WriteVFile("b.dat", "2");
  hlvfs::MakeDir(sys, "keep");
  hlvfs::MakeDir(sys, "kill");
  Run("rf *.txt");
  EXPECT_FALSE(ReadVFile("a.txt").has_value());
  EXPECT_TRUE(ReadVFile("b.dat").has_value());
  Run("rd ki*");
  EXPECT_TRUE(DirExists("keep"));
  EXPECT_FALSE(DirExists("kill"));
}

TEST_F(BuiltinsTest, RemovingTheDirectoryOneIsInGoesToTheRoot) {
  struct Case {
    const char* start;  // the directory the user is in
    const char* line;
    const char* expected_prompt;
  } cases[] = {
      {"a/b", "rd .../a", ""},
      {"a/b", "rd ../b", ""},
      {"a", "rd b", "a"},
      {"a/b", "rd .../other", "a/b"},
  };
  for (const auto& c : cases) {
    // 0 is the root. Going there first makes the three directories land in the same place each
    // round, and creating them again replaces those that an earlier case removed.
    sys.state.CurDir = 0;
    for (const char* dir : {"a", "a/b", "other"}) hlvfs::MakeDir(sys, dir);
    ASSERT_NE(hlvfs::WalkPath(sys, std::string(c.start) + "/"), hlvfs::kDirNotFound) << c.line;
    Run(c.line);
    EXPECT_EQ(shell::PromptPath(sys), c.expected_prompt) << c.line;
    // An expected empty prompt stands for the root, so CurDir itself must be 0 too and not the
    // number of a removed directory.
    if (std::string(c.expected_prompt).empty()) {
      EXPECT_EQ(sys.state.CurDir, 0) << c.line;
    }
  }
}

// --- cd --------------------------------------------------------------------

TEST_F(BuiltinsTest, CdFamily) {
  // The paths are relative unless they begin at the root with three dots, so "cd a" inside a looks
  // for a/a and fails. Going up from the root stays there, a trailing slash is accepted, and "cd."
  // shows only the last directory name. A bare "cd" and "cd /" are reported as not found, though
  // "cd/" goes to the root.
  hlvfs::MakeDir(sys, "a");
  hlvfs::MakeDir(sys, "a/b");
  struct Case {
    const char* start;
    const char* line;
    const char* expected_prompt;
    std::vector<std::string> expected_lines;
  } cases[] = {
      {"a/b", "cd/", "", {}},
      {"a/b", "cd...", "", {}},
      {"a/b", "cd ...", "", {}},
      {"a/b", "cd ../..", "", {}},
      {"a/b", "cd..", "a", {}},
      {"", "cd..", "", {}},
      {"", "cd a", "a", {}},
      {"", "cd a/b/", "a/b", {}},
      {"a", "cd b", "a/b", {}},
      {"a/b", "cd.", "a/b", {"b/"}},
      {"", "cd.", "", {"/"}},
      {"a", "cd nope", "a", {"Path not found."}},
      {"a", "cd a", "a", {"Path not found."}},
      {"", "cd", "", {"Path not found."}},
      {"", "cd /", "", {"Path not found."}},
  };
  for (const auto& c : cases) {
    Run("clear");
    sys.state.CurDir = 0;
    // An empty start means the root that was just set, so there is nothing to walk.
    if (*c.start) {
      ASSERT_NE(hlvfs::WalkPath(sys, std::string(c.start) + "/"), hlvfs::kDirNotFound) << c.line;
    }
    Run(c.line);
    EXPECT_EQ(shell::PromptPath(sys), c.expected_prompt) << c.line << " from " << c.start;
    EXPECT_EQ(Lines(), c.expected_lines) << c.line << " from " << c.start;
    if (!c.expected_lines.empty()) {
      EXPECT_EQ(sys.screen().row(), 3) << c.line << ": the message and an empty line";
    }
  }
}

// --- compile, edit -----------------------------------------------------------

TEST_F(BuiltinsTest, CompileWithoutSourceShowsItsSyntax) {
  // A quoted word of blanks counts as no source, just like a missing one.
  for (const char* line : {"compile", "compile \"  \""}) {
    Run("clear");
    Run(line);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Syntax: compile source [executable]",
                                        "  If [executable] is not used the output will be to "
                                        "source.ks5x"}))
        << line;
  }
}

TEST_F(BuiltinsTest, CompileNamesTheOutputAndShowsTheReport) {
  std::vector<std::pair<std::string, std::string>> calls;
  // Stands in for the compiler: it records both names and leaves a report where the command looks
  // for it, which is then shown on the screen.
  hooks.compile_script = [&](core::System& s, const std::string& source,
                             const std::string& output) {
    calls.emplace_back(source, output);
    {
      // The inner block closes the host file, so the report is complete when the import below
      // reads it.
      auto out = s.files().Open("TEMP/report.tmp", services::OpenMode::kOutput);
      out.Write("Compiled " + source);
    }
    hlvfs::ImportHostFile(s, "TEMP/report.tmp", ".../Halvo/ks5x.compiler.report");
  };
  Run("compile prog");
  Run("compile prog other");
  // Without a second word the output is the source name with .ks5 added; a given name is used as
  // it is.
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{{"prog", "prog.ks5"},
                                                                     {"prog", "other"}}));
  // One line for each run: the second report replaced the first instead of being added to it.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Compiled prog", "Compiled prog"}));
  EXPECT_EQ(ColourOf("Compiled"), 3);
  EXPECT_EQ(sys.screen().foreground(), 7);
}

// The hook is called even without a word, and then gets an empty path.
TEST_F(BuiltinsTest, EditHandsOverItsWord) {
  std::vector<std::string> paths;
  hooks.edit_file = [&](core::System&, const std::string& path) { paths.push_back(path); };
  Run("edit notes");
  Run("edit");
  EXPECT_EQ(paths, (std::vector<std::string>{"notes", ""}));
}

}  // namespace
