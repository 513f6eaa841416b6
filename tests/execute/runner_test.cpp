// The runner: the state trace, the fetch through the code window, the end of
// a program and its place in the table.

#include "execute/runner.h"

#include <gtest/gtest.h>

#include "display/screen_modes.h"
#include "machine_fixture.h"
#include "shell/run_loop.h"

namespace execute_test {
namespace {

class Runner : public MachineFixture {
 protected:
  std::string OriginOf(std::string_view name) {
    return hlvfs::HexId(hlvfs::FindEntry(sys, name, hlvfs::kFileKind));
  }
  static std::string Origin(const core::ProcessRecord& record) {
    return std::string(record.origin.begin(), record.origin.end());
  }

  // The prompt's run loop over the loaded programs until all have ended (or
  // limit passes), with every step noted as the origin it ran for.
  void RunLoop(int limit = 1000) {
    shell::RunState run;
    run.count_before = 0;
    shell::RunLoop(sys, run, [&](core::System& s, int process) {
      if (process <= s.state.nThreads) {
        steps.push_back(Origin(s.processes[static_cast<std::size_t>(process - 1)]));
      }
      execute::RunKSCMD(s, process);
      if (++step_count >= limit) s.state.nThreads = 0;
    });
    passes = run.cycles;
  }

  std::vector<std::string> steps;
  int step_count = 0;
  std::int64_t passes = 0;
};

TEST_F(Runner, EveryStepShowsTheStateTraceFirst) {
  CompileProgram("prog", {"%set a, 10", "%add a, b", "shw \"hi\"", "end"});
  Load("prog.ks5");
  execute::RunKSCMD(sys, 1);
  const std::vector<std::string> expected = {
      "origin" + OriginOf("prog.ks5") + "              ks5 0         var 1         jmp 2",
      "curloc 0      parent-32768  lenght 18     jumpoffs 28   numvars 2",
      "numjmps 1     gfxpage1-2    gfxpage2-2    gfxpage3-2    DummyMem-2",
      "xRes 0        yRes 0        cBPP 0        GotKey 0      KeyboardOn 0",
      "CommandLine-2               BufferLoc 1",
  };
  EXPECT_EQ(ScreenLines(), expected);
  EXPECT_EQ(sys.screen().cell(1, 1).attr & 0x0F, execute::kTraceColour);
  EXPECT_EQ(sys.screen().foreground(), execute::kTextColour);

  execute::RunKSCMD(sys, 1);  // %add
  execute::RunKSCMD(sys, 1);  // shw: the trace, then the line the command writes
  std::vector<std::string> lines = ScreenLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4], "CommandLine-2               BufferLoc 13");
  EXPECT_EQ(lines[5], "\"hi\"");
  EXPECT_EQ(sys.screen().cell(6, 1).attr & 0x0F, execute::kTextColour);

  execute::RunKSCMD(sys, 1);  // end: traced too, then the program is gone
  EXPECT_EQ(sys.state.nThreads, 0);
  lines = ScreenLines();
  ASSERT_EQ(lines.size(), 5u) << "the trace wiped what shw wrote";
  EXPECT_EQ(lines[4], "CommandLine-2               BufferLoc 17");
}

TEST_F(Runner, OneDspAndEndTakeTwoSteps) {
  CompileProgram("prog", {"dsp \"hello\""});  // the compiler adds the end
  Load("prog.ks5");
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(sys.state.nThreads, 1);
  EXPECT_EQ(sys.screen().RowText(6).substr(0, 6), "hello ");
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(sys.state.nThreads, 0);
  EXPECT_EQ(sys.state.ActivityMarker, "");
  EXPECT_EQ(sys.state.ErrorContext, "");
}

TEST_F(Runner, AProgramEndsWhereItsCodeSectionEnds) {
  // %set a, c1 and a shw c1 cut after its first operand byte: no "end".
  WriteProgram("cut",
               std::string("\x02\x02\x00\x00\x01\x20"
                           "\x38\x01\x01",
                           9),
               std::string("\x02\x00"
                           "10",
                           4));
  Load("cut");
  ASSERT_EQ(sys.state.nThreads, 1);
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(Variable(0), "10");
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(sys.state.nThreads, 0) << "the record runs past the code section";
  EXPECT_EQ(ScreenLines().size(), 5u) << "the cut record was not executed";

  // A jump before the code or past its end ends the program at the next fetch.
  for (const std::string& target :
       {std::string("\xFF\xFF\xFF\xFF", 4), std::string("\x00\x00\x00\x80", 4),
        std::string("\x00\x10\x00\x00", 4)}) {
    WriteProgram("far", std::string("\x40\x02", 2) + target, "");
    Load("far");
    ASSERT_EQ(sys.state.nThreads, 1);
    execute::RunKSCMD(sys, 1);
    execute::RunKSCMD(sys, 1);
    EXPECT_EQ(sys.state.nThreads, 0);
    hlvfs::RemoveFiles(sys, "far");
  }
}

TEST_F(Runner, AnEndKeyEndsEveryProgramInTheNextPass) {
  struct Case {
    std::string key;
  };
  const std::vector<Case> cases = {{std::string("\0\x93", 2)},  // Ctrl+Del
                                   {std::string("\0\xA3", 2)},  // Alt+Del
                                   {"\x93"},                    // the same code from a character
                                   {"\xA3"}};
  CompileProgram("loop", {"top:", "x++", "jmp top"});
  for (const Case& c : cases) {
    Load("loop.ks5");
    Load("loop.ks5");
    Load("loop.ks5");
    session.frontend.Key(c.key);
    steps.clear();
    RunLoop();
    EXPECT_EQ(sys.state.nThreads, 0);
    EXPECT_EQ(passes, 2) << "one pass reads the key, the next ends them all";
    EXPECT_EQ(steps.size(), 4u);
    int blocks = 0;
    for (const auto& record : sys.xmem.table) blocks += record.used;
    EXPECT_EQ(blocks, 0);
  }
}

TEST_F(Runner, AnEndedProgramsPlaceGoesToTheLastOne) {
  CompileProgram("a", {"end"});
  CompileProgram("b", {"top:", "x++", "jmp top"});
  CompileProgram("c", {"top:", "x++", "jmp top"});
  Load("a.ks5");
  Load("b.ks5");
  Load("c.ks5");
  const int b_handle = sys.processes[1].ks5;
  RunLoop(/*limit=*/5);  // RunKSCMD calls, the one for the missing number 3 too
  const std::string a = OriginOf("a.ks5");
  const std::string b = OriginOf("b.ks5");
  const std::string c = OriginOf("c.ks5");
  // Pass 1: a ends and c moves into place 1; number 3 is gone for this pass.
  // Pass 2: c is stepped as number 1.
  EXPECT_EQ(steps, (std::vector<std::string>{a, b, c, b}));
  EXPECT_EQ(Origin(sys.processes[0]), c);
  EXPECT_EQ(sys.processes[1].ks5, b_handle);
  EXPECT_EQ(sys.xmem.table[0].used, 0) << "a's code block is free";
}

TEST_F(Runner, ErrorsInsideACommandAreDropped) {
  CompileProgram("prog", {"res \"QB13\"", "%set c, 1", "%sub 0, c", "pset 1, 1, c", "end"});
  Load("prog.ks5");
  for (int i = 0; i < 4; ++i) {
    EXPECT_NO_THROW(execute::RunKSCMD(sys, 1));
    EXPECT_EQ(sys.state.ActivityMarker, "");
    EXPECT_EQ(sys.state.ErrorContext, "");
  }
  EXPECT_EQ(sys.screen().vga().Pixel(1, 1), 0) << "a negative colour draws nothing";
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(sys.state.nThreads, 0);

  // A number that names no program still tells the handler which file.
  execute::RunKSCMD(sys, 3);
  EXPECT_EQ(sys.state.ErrorContext,
            std::string(execute::kStepContextStart) + Origin(sys.processes[2]) + "'");
}

TEST_F(Runner, AnEndKeyLeftFromTheLastRunDoesNotEndTheNext) {
  CompileProgram("prog", {"%set a, 1", "%set b, 2", "end"});
  Load("prog.ks5");
  // The last poll of the run before read Ctrl+Del, and nothing since.
  sys.state.KeyCode = execute::kCtrlDelKeyCode;
  RunLoop();
  EXPECT_EQ(step_count, 3) << "both records ran, then the end";
}

}  // namespace
}  // namespace execute_test
