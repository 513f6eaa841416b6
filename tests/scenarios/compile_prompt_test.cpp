// A user compiles a source at the prompt, reads the report and finds the
// program in the listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "ks5x/command_list.h"
#include "shell/run_shell.h"
#include "support/screen_checks.h"

namespace {

// Runs the shell prompt on a scripted session: a test places a source file, queues the typed
// lines, runs the shell to its end and then checks the text and row colours it left. The compile
// command reaches the compiler through a hook set in the constructor.
class CompileAtThePrompt : public ::testing::Test {
 protected:
  CompileAtThePrompt() : sys(session.host) {
    scripted::PrepareAsBooted(sys);
    // The compiler's result is dropped here, so the tests judge a compile only by what the session
    // shows.
    hooks.compile_script = [](core::System& s, const std::string& source,
                              const std::string& output) {
      (void)compiler::CompileScript(s, source, output);
    };
  }

  // A failed ASSERT leaves only this helper, not the calling test, which would go on without the
  // source text.
  void PlaceSource(std::string_view path, std::string_view text) {
    hlvfs::NewFile(sys, path);
    const auto handle = hlvfs::OpenVFile(sys, path, hlvfs::kEmptyFirst);
    ASSERT_NE(handle, hlvfs::kFileNotFound);
    (void)hlvfs::AppendVFile(sys, text, hlvfs::kNoEndCharacter, handle);
  }

  // Every line is queued before the shell starts, so the list has to carry the "exit" that ends
  // the run.
  void Type(const std::vector<std::string>& lines) {
    for (const auto& line : lines) session.frontend.TypeLine(line);
    shell::RunShell(sys, "", hooks);
  }

  // Blank rows stay as empty strings, which the failed compile's expected report relies on.
  std::vector<std::string> ScreenLines() const {
    std::vector<std::string> lines;
    std::istringstream in(session.AllText());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  int ColourOfRow(std::string_view text) const {
    return test_support::ColourOfRow(session.host.screen, text);
  }

  // Must stay declared before sys, which is constructed from session.host.
  scripted::Session session;
  core::System sys;
  shell::ShellHooks hooks;
};

TEST_F(CompileAtThePrompt, CompileShowsTheReportAndLsTheProgram) {
  // With each \r\n as two bytes the lines take 10 + 17 + 7 + 5 = 39, the size reported below; the
  // three commands are %set, dsp and end, so the comment line is not counted.
  PlaceSource("prog", "// greet\r\n%set a, \"hello\"\r\ndsp a\r\nend\r\n");
  Type({"compile prog", "ls", "exit"});
  const std::vector<std::string> lines = ScreenLines();
  const std::vector<std::string> expected = {
      "[username@host /]# compile prog",
      "'prog' compiled to 'prog.ks5' without error. (10:00:00 | 12-21-2026)",
      "Commands compiled: 3",  // the screen drops the trailing blank
      "Source code size : 39b",
  };
  // These four rows must follow one another directly; the constants row below may stand anywhere.
  auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
  EXPECT_NE(at, lines.end()) << session.AllText();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Constants used   : 1"), lines.end())
      << session.AllText();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[username@host /]# ls"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "prog.ks5"), lines.end()) << session.AllText();
  EXPECT_EQ(ColourOfRow("prog.ks5"), 10) << "light green: a runnable program";
  EXPECT_EQ(ColourOfRow("prog.debug"), 7);
  EXPECT_EQ(ColourOfRow("prog"), 7);
}

TEST_F(CompileAtThePrompt, AFailedCompileShowsTheErrorAndLeavesNoProgram) {
  PlaceSource("bad", "%set a\r\n");
  Type({"compile bad out", "ls", "exit"});
  const std::vector<std::string> lines = ScreenLines();
  const std::vector<std::string> expected = {
      "COMPILER ERROR: Too few variables passed. (10:00:00 | 12-21-2026)",
      "Row: 1",
      "",
      "'%set' must have 2 variables at least.",
  };
  EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end())
      << session.AllText();
  // Whole lines are compared, so the echoed "compile bad out" does not match; only a row reading
  // exactly "out" would.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "out"), lines.end()) << session.AllText();
}

}  // namespace
