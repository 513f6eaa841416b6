// The graphics commands and the system variables that report the display.
// Each drawing is the program's last command, so the next state trace has not
// wiped it yet.

#include <gtest/gtest.h>

#include "core/identity.h"
#include "machine_fixture.h"

namespace execute_test {
namespace {

// Gives the drawing tests read access to the emulated adapter, so they check bytes in video
// memory.
class GraphicsCommands : public MachineFixture {
 protected:
  const services::Vga& vga() const { return session.host.screen.vga(); }
};

// Variables are numbered by first use in the source, so x, y, c, t and g are read back as 0 to 4.
TEST_F(GraphicsCommands, ResSwitchesToMode13AndTheRecordKeepsIt) {
  RunToEnd({"res \"QB13\"", "$set x, sys.xRes", "$set y, sys.yRes", "$set c, sys.cRange",
            "$set t, sys.TXTxRes", "$set g, sys.GFX"});
  EXPECT_EQ(vga().mode(), services::VideoMode::kVga13);
  EXPECT_EQ(Variable(0), "320");
  EXPECT_EQ(Variable(1), "200");
  EXPECT_EQ(Variable(2), "255");
  EXPECT_EQ(Variable(3), "40");
  EXPECT_EQ(Variable(4), "1");
  // The program is still registered after RunToEnd, so its record can be read. cBPP holds the same
  // 255 that sys.cRange reports.
  const auto& record = sys.processes[0];
  EXPECT_EQ(record.xRes, 320);
  EXPECT_EQ(record.yRes, 200);
  EXPECT_EQ(record.cBPP, 255);
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(vga().mode(), services::VideoMode::kVga13) << "the mode stays after the end";
}

// m holds the quotes as part of its text, so res has to strip them from a variable's value as well
// as from a literal.
TEST_F(GraphicsCommands, ResTakesQuotesOffAnyValueAndProgramsGetOnlyMode13) {
  RunToEnd({"$set m, \"QB13\"", "res m"});
  EXPECT_EQ(sys.display.xRes, 320);
  // Ending the first program frees record 0 for the second, while the display stays in mode 13.
  // The 320 below is therefore left over, and the second record's xRes of 0 shows that the refused
  // res wrote nothing there.
  execute::CallEndKS(sys, 1);
  RunToEnd({"res \"QB12\""});
  EXPECT_EQ(sys.display.xRes, 320) << "mode 12 is the system's";
  EXPECT_EQ(sys.display.TXTxRes, 0);
  EXPECT_EQ(sys.processes[0].xRes, 0);
}

TEST_F(GraphicsCommands, DrawingInMode13) {
  struct Case {
    std::string draw;
    std::vector<std::tuple<int, int, int>> pixels;  // x, y, colour
  };
  // Below the rows the state trace writes into the picture.
  const std::vector<Case> cases = {
      {"pset 10, 150, 300", {{10, 150, 45}}},  // 300 mod 255
      {"pset 10, 150, 255", {{10, 150, 0}}},   // the top colour wraps to 0
      {"pset 10, 150, 254.5", {{10, 150, 254}}},
      {"pset 40000, 150, 7", {{0, 150, 7}}},  // out of 16 bits counts as 0
      {"line 10, 150, 20, 150, 4", {{10, 150, 4}, {15, 150, 4}, {20, 150, 4}, {15, 151, 0}}},
      {"line 10, 150, 20, 160, 4, \"b\"", {{10, 155, 4}, {20, 155, 4}, {15, 155, 0}}},
      {"line 10, 150, 20, 160, 4, \"bf\"", {{10, 155, 4}, {15, 155, 4}, {21, 155, 0}}},
      {"line 10, 150, 20, 160, 4, \"x\"", {{15, 155, 4}, {10, 160, 0}}},
      {"circ 100, 150, 10, 9", {{110, 150, 9}, {90, 150, 9}, {100, 150, 0}}},
  };
  // The picture must be blank again for each case: the "bf" box colours (10, 160) with 4, and the
  // "x" case after it expects 0 there.
  for (const Case& c : cases) {
    RunToEnd({"res \"QB13\"", c.draw});
    for (const auto& [x, y, colour] : c.pixels) {
      EXPECT_EQ(vga().Pixel(x, y), colour) << c.draw << " at " << x << ", " << y;
    }
    execute::CallEndKS(sys, 1);
  }
}

// Subtracting c from 0 leaves 0 - 1 = -1 in c.
TEST_F(GraphicsCommands, ANegativeColourDrawsNothing) {
  RunToEnd({"res \"QB13\"", "%set c, 1", "%sub 0, c", "line 0, 120, 319, 199, c, \"bf\""});
  const auto& segment = vga().segment();
  // Row 120 starts at byte 120 * 320 = 38400, and 200 rows of 320 bytes end at 64000.
  EXPECT_TRUE(std::all_of(segment.begin() + 120 * 320, segment.begin() + 64000,
                          [](std::uint8_t b) { return b == 0; }));
}

// r is set only if each drawing command steps over exactly its own operands; a leftover byte would
// be taken for the next command.
TEST_F(GraphicsCommands, InTextModeDrawingCommandsAreConsumed) {
  RunToEnd({"circ 10, 10, 5, 3", "pset 1, 1, 1", "line 0, 0, 9, 9, 1", "%set r, 1"});
  EXPECT_EQ(Variable(0), "1");
  EXPECT_TRUE(std::all_of(vga().segment().begin(), vga().segment().end(),
                          [](std::uint8_t b) { return b == 0; }));
}

// CurDir comes back as its four raw bytes, lowest first, and CurUser as one raw byte, while CPS
// comes back as decimal text.
TEST_F(GraphicsCommands, SystemVariablesInTextMode) {
  sys.state.CurDir = 0x01020304;
  sys.state.CurUser = 7;
  sys.state.CPS = 4321;
  RunToEnd({"$set a, sys.xRes", "$set b, sys.TXTxRes", "$set c, sys.TXTyRes", "$set d, sys.cRange",
            "$set e, sys.GFX", "$set f, sys.SVGA", "$set g, sys.nThreads", "$set h, sys.CPS",
            "$set i, sys.Reboot", "$set j, sys.Version", "$set k, sys.Core", "$set l, sys.Lib",
            "$set m, sys.PMode", "$set n, sys.CurDir", "$set o, sys.CurUser",
            "$set p, sys.CurDrive"});
  const std::vector<std::string> expected = {
      "0",
      "80",
      "25",
      "31",
      "0",
      "0",
      "1",
      "4321",
      "0",
      core::kReleaseBanner,
      "Pellax v11.4 / Ostrel 0.0.5",
      "B4G",
      "0",
      "\x04\x03\x02\x01",
      "\x07",
      std::string(4, '\0'),
  };
  // Variables a to p have the numbers 0 to 15, so the expected list must keep the order of the
  // $set commands.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Variable(static_cast<int>(i)), expected[i]) << "variable " << i;
  }
  // The loop compares the variable with the constant itself and would pass for any banner; this
  // line pins the text.
  EXPECT_EQ(core::kReleaseBanner, std::string("Tollbrook Ostrel \xE1-release 0.1 (Glenvarre)"));
}

}  // namespace
}  // namespace execute_test
