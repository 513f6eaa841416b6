// A user compiles KS5x programs and runs them at the prompt.

#include <gtest/gtest.h>

#include "execute/machine_fixture.h"

namespace {

using execute_test::Runs;

class ScriptAtThePrompt : public execute_test::MachineFixture {
 protected:
  void PlaceSource(std::string_view name, const std::vector<std::string>& lines) {
    std::string source;
    for (const auto& line : lines) source += line + "\r\n";
    WriteVFile(name, source);
  }

  std::string OriginOf(std::string_view name) {
    return hlvfs::HexId(hlvfs::FindEntry(sys, name, hlvfs::kFileKind));
  }

  // The screen lines from the first that reads text on.
  std::vector<std::string> From(const std::string& text) {
    const std::vector<std::string> lines = ScreenLines();
    const auto at = std::find(lines.begin(), lines.end(), text);
    return std::vector<std::string>(at, lines.end());
  }
};

TEST_F(ScriptAtThePrompt, CompileAndRunShowTheTraceAndTheDebugLine) {
  PlaceSource("greet", {"// greet the user", "$add \"Hello\", h", "$add \", world\", h", "shw h"});
  Type({{"compile greet"}, Runs("greet")});

  // Four records and the end, one step each; the trace of every step wipes
  // what the step before wrote.
  ASSERT_EQ(snapshots.size(), 4u);
  const std::vector<std::string> after_shw = LinesOf(snapshots[2].text);
  ASSERT_EQ(after_shw.size(), 6u);
  EXPECT_EQ(after_shw[5], "Hello, world");
  // The screen keeps the trace of the step that fetched "end", then the
  // line of the run: 4 passes over 3 ms of idle polls make 1333 a second.
  const std::vector<std::string> expected = {
      "origin" + OriginOf("greet.ks5") + "              ks5 0         var 1         jmp 2",
      "curloc 0      parent-32768  lenght 18     jumpoffs 38   numvars 1",
      "numjmps 1     gfxpage1-2    gfxpage2-2    gfxpage3-2    DummyMem-2",
      "xRes 0        yRes 0        cBPP 0        GotKey 0      KeyboardOn 0",
      "CommandLine-2               BufferLoc 17",
      "",
      "DEBUG: 'greet' executed with 1333 CPS (cycles/sec.)",
      "[username@host /]# exit",
  };
  EXPECT_EQ(ScreenLines(), expected) << session.AllText();
  EXPECT_EQ(sys.state.nThreads, 0);
}

TEST_F(ScriptAtThePrompt, AProgramThatDoesNotLoadIsPassedOverInSilence) {
  PlaceSource("wide", {"xRes 320", "shw \"wide\""});
  ASSERT_EQ(compiler::CompileScript(sys, "wide", "wide.ks5"), compiler::kCompileOk);
  WriteVFile("damaged", ProgramBytes("wide.ks5").substr(0, 40));
  WriteVFile("damaged.ks5", ProgramBytes("wide.ks5").substr(0, 40));
  sys.screen().Cls();
  Type({{"wide"}, {"damaged"}, {"wide.ks5"}});
  const std::vector<std::string> expected = {
      "[username@host /]# wide",
      "[username@host /]# damaged",
      "[username@host /]# wide.ks5",
      "[username@host /]# exit",
  };
  EXPECT_EQ(ScreenLines(), expected);
  EXPECT_TRUE(snapshots.empty());
}

TEST_F(ScriptAtThePrompt, ACompiledProgramRunsByItsOwnNameOrItsSourcesName) {
  PlaceSource("demo", {"shw \"demo\""});
  ASSERT_EQ(compiler::CompileScript(sys, "demo", "demo.ks5"), compiler::kCompileOk);
  Type({Runs("demo.ks5")});
  EXPECT_EQ(From("DEBUG: 'demo.ks5' executed with 2000 CPS (cycles/sec.)").size(), 2u)
      << session.AllText();
  hlvfs::RemoveFiles(sys, "demo");
  snapshots.clear();
  Type({{"demo"}});
  EXPECT_TRUE(snapshots.empty()) << "without the source the name means nothing";
}

TEST_F(ScriptAtThePrompt, CtrlDelEndsAProgramThatNeverEnds) {
  PlaceSource("spin", {"top:", "n++", "jmp top"});
  ASSERT_EQ(compiler::CompileScript(sys, "spin", "spin.ks5"), compiler::kCompileOk);
  // The first pass reads Ctrl+Del; the second ends the program without a
  // trace, so the screen keeps the first pass's.
  Type({Runs("spin", {std::string("\0\x93", 2)})});
  EXPECT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(From("CommandLine-2               BufferLoc 1").size(), 4u) << session.AllText();
  // No poll of the run waited (each found a key), so no time passed and CPS
  // keeps the value it had.
  EXPECT_EQ(From("DEBUG: 'spin' executed with 0 CPS (cycles/sec.)").size(), 2u)
      << session.AllText();
  EXPECT_EQ(sys.state.LastKeyCode, static_cast<std::int16_t>(147 * 256));
}

}  // namespace
