// The text screen and keyboard commands. The state trace fills rows 1 to 5,
// so what a command writes starts on row 6.

#include <gtest/gtest.h>

#include "display/screen_modes.h"
#include "machine_fixture.h"

namespace execute_test {
namespace {

class TextCommands : public MachineFixture {
 protected:
  // The screen rows from 6 on, after the program's last command before end.
  std::vector<std::string> Output(const std::vector<std::string>& lines) {
    RunToEnd(lines);
    std::vector<std::string> all = ScreenLines();
    while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
    if (all.size() <= 5) return {};
    return std::vector<std::string>(all.begin() + 5, all.end());
  }
};

TEST_F(TextCommands, DspUnquotesConstantsAndProcessesEscapesShwShowsAsItIs) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> output;
  };
  const std::vector<Case> cases = {
      {{"dsp \"hello\""}, {"hello"}},
      {{"shw \"hello\""}, {"\"hello\""}},
      {{"dsp \"a\\nb\""}, {"a", "b"}},
      {{"dsp \"a\\\\nb\""}, {"a\\nb"}},
      {{"dsp \"end\\\""}, {"end\\"}},  // a lone backslash at the end stays
      {{"shw \"a\\nb\""}, {"\"a\\nb\""}},
      {{"$set q, \"q\"", "dsp q"}, {"\"q\""}},  // a variable is not Unquoted
      {{"%set n, 12", "dsp n"}, {"12"}},
      {{"dsp"}, {}},
      {{"shw"}, {}},
  };
  for (const Case& c : cases) {
    std::string source;
    for (const auto& line : c.lines) source += line + " | ";
    EXPECT_EQ(Output(c.lines), c.output) << source;
  }
}

TEST_F(TextCommands, ShwEndsTheLineAndDspDoesNot) {
  RunToEnd({"dsp \"ab\""});
  EXPECT_EQ(sys.screen().row(), 6);
  EXPECT_EQ(sys.screen().column(), 3);
  execute::CallEndKS(sys, 1);
  RunToEnd({"shw \"ab\""});
  EXPECT_EQ(sys.screen().row(), 7);
  EXPECT_EQ(sys.screen().column(), 1);
}

TEST_F(TextCommands, LctPlacesTheCursorWrappedIntoTheScreen) {
  struct Case {
    std::string row, column;
    int expected_row, expected_column;
  };
  const std::vector<Case> cases = {
      {"10", "20", 10, 20}, {"1", "1", 1, 1},     {"25", "80", 25, 80}, {"26", "81", 1, 1},
      {"0", "0", 25, 80},   {"52", "170", 2, 10}, {"2.5", "3.5", 2, 4},
  };
  for (const Case& c : cases) {
    RunToEnd({"lct " + c.row + ", " + c.column});
    EXPECT_EQ(sys.screen().row(), c.expected_row) << c.row << ", " << c.column;
    EXPECT_EQ(sys.screen().column(), c.expected_column) << c.row << ", " << c.column;
    execute::CallEndKS(sys, 1);
  }
  // Out of the 16-bit range: the cursor stays where the trace left it.
  RunToEnd({"lct 40000, 5"});
  EXPECT_EQ(sys.screen().row(), 6);
  EXPECT_EQ(sys.screen().column(), 1);
  execute::CallEndKS(sys, 1);
  // After a refused mode switch there are no text columns to place it in.
  RunToEnd({"res \"QB12\"", "lct 3, 3"});
  EXPECT_EQ(sys.display.TXTxRes, 0);
  EXPECT_EQ(sys.screen().row(), 6);
}

TEST_F(TextCommands, TheScreenCommandsRestWhileSvgaIsSet) {
  CompileProgram("prog", {"lct 10, 10", "dsp \"x\"", "shw \"y\"", "end"});
  Load("prog.ks5");
  sys.display.SVGA = 1;
  for (int i = 0; i < 3; ++i) execute::RunKSCMD(sys, 1);
  EXPECT_EQ(ScreenLines().size(), 5u);
  EXPECT_EQ(sys.screen().row(), 6);
}

TEST_F(TextCommands, KeyTakesTheOldestWaitingKey) {
  CompileProgram("prog", {"key k", "key k", "key k", "key k", "end"});
  Load("prog.ks5");
  auto& record = sys.processes[0];
  const std::string queued("a\0\0H\0\0", 6);  // a, Up, an empty key change
  std::copy(queued.begin(), queued.end(), record.KeyBuffer.begin());
  record.GotKey = 3;
  const std::vector<std::string> expected = {"a", std::string("\0H", 2), "", ""};
  const std::vector<int> waiting = {2, 1, 0, 0};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    execute::RunKSCMD(sys, 1);
    EXPECT_EQ(Variable(0), expected[i]) << "key " << i + 1;
    EXPECT_EQ(record.GotKey, waiting[i]) << "key " << i + 1;
    EXPECT_EQ(record.KeyboardOn, 1);
  }
  EXPECT_EQ(std::string(record.KeyBuffer.begin(), record.KeyBuffer.end()), std::string(64, '\0'));
}

}  // namespace
}  // namespace execute_test
