// The state trace painted when the screen is next looked at or written must
// leave the screen exactly as painting it at every step does: the same
// program run both ways, side by side, compared whenever the lazy screen is
// read, at several reading rates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "services/screen.h"
#include "services/screenshot.h"

namespace execute_test {
namespace {

// Everything of a screen that can be seen: every cell of the largest text
// area, the cursor, the colours and the picture of the graphics modes.
struct ScreenState {
  std::vector<services::Cell> cells;
  int rows = 0, columns = 0, row = 0, column = 0, foreground = 0, background = 0;
  services::VideoMode mode = services::VideoMode::kText;
  std::vector<std::uint8_t> segment;

  bool operator==(const ScreenState&) const = default;

  static ScreenState Of(const services::Screen& screen) {
    ScreenState state;
    state.rows = screen.rows();
    state.columns = screen.columns();
    for (int r = 1; r <= state.rows; ++r) {
      for (int c = 1; c <= state.columns; ++c) state.cells.push_back(screen.cell(r, c));
    }
    state.row = screen.row();
    state.column = screen.column();
    state.foreground = screen.foreground();
    state.background = screen.background();
    state.mode = screen.vga().mode();
    state.segment = screen.vga().segment();
    return state;
  }
};

// A program that computes without touching the screen for a while, then
// writes text, moves the cursor, switches to mode 13 and draws, and
// ends: every way a step can leave a trace for the next one to cover or not.
const std::vector<std::string> kMixedProgram = {
    "%set i, 0",
    "top:",
    "%add 1, i",
    "i<< i, 5",
    "jmp top",
    "}",
    "dsp \"after the loop\"",
    "$set t, \"x\"",
    "$add \"y\", t",
    "shw t",
    "lct 3, 7",
    "dsp \"here\"",
    "%set j, 0",
    "again:",
    "j++",
    "i<< j, 3",
    "jmp again",
    "}",
    "&set n, 2147483000",
    "&add 1000, n",
    "!set f, 1.5",
    "!mul f, 3",
    "#set d, .1",
    "#add .2, d",
    "#div d, 3",
    "%set q, 40000",
    "$set s, \"10x\"",
    "i<< s, 9",
    "$add \"<\", s",
    "}",
    "i== d, .3",
    "$add \"=\", s",
    "}",
    "$lft s, 2",
    "f--",
    "%sub 7, q",
    "%idiv q, 3",
    "&mod n, 7",
    "%set k, 2",
    "res \"QB13\"",
    "pset 10, 10, 4",
    "%mul k, 3",
    "line 0, 0, 30, 30, 2, \"b\"",
    "circ 100, 100, 20, 5",
    "dsp \"in 13\"",
    "%add 1, k",
    "end",
};

class TracePainting : public MachineFixture {
 protected:
  // A second machine on its own installation, set up as the fixture's.
  // A second machine on its own installation, set up as the fixture's, with
  // the fixture's compiled program loaded.
  struct Twin {
    scripted::Session session;
    std::unique_ptr<core::System> system = std::make_unique<core::System>(session.host);
    core::System& sys = *system;

    // With kit, the program's blocks are in extended memory; without, in
    // swap files, whose every read and write goes through the host.
    explicit Twin(const std::string& program, bool kit = false) {
      for (const char* folder : {"ARR", "HLVFS", "TEMP"}) sys.files().MakeFolder(folder);
      if (kit) {
        EXPECT_EQ(wrapper::StartXMemKit(sys), 0);
        sys.state.PMode = 1;
      }
      for (const char* dir : {"Halvo", "Halvo/system", "Halvo/temp"}) hlvfs::MakeDir(sys, dir);
      ks5x::LoadCommandTable(sys.commands);
      test_support::WriteVFile(sys, "prog.ks5", program);
      execute::LoadProgram(sys, hlvfs::HexId(hlvfs::FindEntry(sys, "prog.ks5", hlvfs::kFileKind)));
    }
  };
};

TEST_F(TracePainting, TheScreenWhenReadIsTheScreenOfATraceAtEveryStep) {
  CompileProgram("prog", kMixedProgram);
  const std::string program = ProgramBytes("prog.ks5");
  ASSERT_FALSE(program.empty());

  for (const int every : {1, 2, 3, 7, 1000}) {
    SCOPED_TRACE("the lazy screen read every " + std::to_string(every) + " steps");
    // The eager machine keeps its values in swap files, the lazy one in kit
    // memory: the two ways of reading and writing a value must agree too.
    Twin eager(program);
    Twin lazy(program, /*kit=*/true);
    ASSERT_EQ(lazy.sys.xmem.table[static_cast<std::size_t>(lazy.sys.processes[0].var)].kind,
              core::kKitMemory);
    ASSERT_EQ(eager.sys.state.nThreads, 1);
    ASSERT_EQ(lazy.sys.state.nThreads, 1);
    int step = 0;
    bool wrote_over_owed_trace = false;
    while (eager.sys.state.nThreads > 0) {
      ASSERT_LT(step, 1000) << "the program does not end";
      execute::RunKSCMD(eager.sys, 1, execute::TracePainting::kEveryStep);
      const std::uint64_t changes = lazy.sys.screen().generation();
      // The run loop's own step and RunKSCMD take turns on the lazy machine.
      if (step % 2 == 0) {
        execute::RunStep(lazy.sys, 1);
      } else {
        execute::RunKSCMD(lazy.sys, 1, execute::TracePainting::kWhenSeen);
      }
      // Owing the trace is one change; more mean the command wrote to the
      // screen and so painted its trace first. The test must meet that case.
      if (lazy.sys.screen().generation() > changes + 1) wrote_over_owed_trace = true;
      ++step;
      ASSERT_EQ(eager.sys.state.nThreads, lazy.sys.state.nThreads);
      ASSERT_EQ(eager.sys.processes[0], lazy.sys.processes[0]) << "record after step " << step;
      if (eager.sys.state.nThreads > 0) {
        for (std::int16_t word = 0; word < eager.sys.processes[0].numvars; ++word) {
          ASSERT_EQ(execute::GetValue(eager.sys, word, 1), execute::GetValue(lazy.sys, word, 1))
              << "variable " << word << " after step " << step;
        }
      }
      EXPECT_EQ(eager.sys.state.ErrorContext, lazy.sys.state.ErrorContext);
      EXPECT_EQ(eager.sys.state.ActivityMarker, lazy.sys.state.ActivityMarker);
      if (step % every == 0 || eager.sys.state.nThreads == 0) {
        ASSERT_EQ(ScreenState::Of(eager.sys.screen()), ScreenState::Of(lazy.sys.screen()))
            << "screen after step " << step;
        EXPECT_EQ(eager.session.ScreenText(), lazy.session.ScreenText()) << "step " << step;
      }
    }
    EXPECT_TRUE(wrote_over_owed_trace);
    EXPECT_EQ(services::RenderRgba(eager.session.host.screen).pixels,
              services::RenderRgba(lazy.session.host.screen).pixels);
  }
}

TEST_F(TracePainting, AComputingStepChangesNoCellAndTheTraceIsThereWhenRead) {
  CompileProgram("prog", {"%set i, 0", "top:", "%add 1, i", "i<< i, 50", "jmp top", "}", "end"});
  Load("prog.ks5");
  execute::RunKSCMD(sys, 1);
  execute::RunKSCMD(sys, 1);
  EXPECT_FALSE(sys.screen().settled()) << "the trace waits until the screen is read";
  // Reading shows the trace of the second step: curloc and BufferLoc as they
  // were before its fetch.
  const std::vector<std::string> lines = ScreenLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], "CommandLine-2               BufferLoc 7");
  EXPECT_TRUE(sys.screen().settled());
}

TEST_F(TracePainting, TheTraceOwedWhenTheSystemGoesIsPainted) {
  CompileProgram("prog", {"%set i, 1", "end"});
  Twin twin(ProgramBytes("prog.ks5"));
  execute::RunKSCMD(twin.sys, 1);
  EXPECT_FALSE(twin.session.host.screen.settled());
  // The system is made anew on every reboot while the screen stays.
  twin.system.reset();
  EXPECT_TRUE(twin.session.host.screen.settled());
  EXPECT_EQ(twin.session.ScreenText().substr(0, 6), "origin");
}

}  // namespace
}  // namespace execute_test
