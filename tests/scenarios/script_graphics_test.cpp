// A program switches the screen to mode 13h and draws; the machine's state
// trace, shown before every step, wipes each drawing with the text screen.

#include <gtest/gtest.h>

#include <map>

#include "execute/machine_fixture.h"

namespace {

using execute_test::Runs;

class ScriptGraphics : public execute_test::MachineFixture {
 protected:
  // The hook ignores the step number it is given and appends one map per call, so an index into
  // pixels is the step counted from 0.
  ScriptGraphics() {
    after_step = [this](int) {
      std::map<std::pair<int, int>, int> seen;
      for (const auto& point : watched) {
        seen[point] = session.host.screen.vga().Pixel(point.first, point.second);
      }
      pixels.push_back(seen);
    };
  }

  // Both lookups use at(), so a step that was not run or a point missing from watched throws
  // instead of passing for colour 0.
  int At(std::size_t step, int x, int y) { return pixels.at(step).at({x, y}); }

  // In order: the box's left edge, a point inside the box, the pset point and the circle's
  // rightmost point.
  std::vector<std::pair<int, int>> watched = {{10, 170}, {35, 170}, {160, 170}, {270, 170}};
  std::vector<std::map<std::pair<int, int>, int>> pixels;
};

TEST_F(ScriptGraphics, DrawingsLastOneStepInMode13) {
  CompileProgram("art", {"res \"QB13\"", "line 10, 150, 60, 190, 4, \"b\"", "pset 160, 170, 300",
                         "circ 250, 170, 20, 258"});
  Type({Runs("art")});
  // res, line, pset, circ and the end make five steps, numbered 0 to 4.
  ASSERT_EQ(pixels.size(), 5u);
  EXPECT_EQ(At(1, 10, 170), 4) << "the box's left edge";
  EXPECT_EQ(At(1, 35, 170), 0) << "an outline only";
  EXPECT_EQ(At(2, 160, 170), 45) << "300 mod 255";
  EXPECT_EQ(At(2, 10, 170), 0) << "the trace wiped the box";
  EXPECT_EQ(At(3, 270, 170), 3) << "258 mod 255";
  EXPECT_EQ(At(3, 160, 170), 0);
  EXPECT_EQ(At(4, 270, 170), 0) << "the end step traces too";

  // The mode stays after the run: the trace, the run's line and the prompt
  // in 40 columns.
  EXPECT_EQ(session.host.screen.vga().mode(), services::VideoMode::kVga13);
  EXPECT_EQ(sys.display.TXTxRes, 40);
  const std::vector<std::string> lines = ScreenLines();
  ASSERT_GE(lines.size(), 4u);
  // The trace's fields stand 14 columns apart. In 80 columns ks5 starts after 28, but a field from
  // there would need 42, so in 40 columns it moves to the next row.
  EXPECT_EQ(lines[0], "origin" + hlvfs::HexId(hlvfs::FindEntry(sys, "art.ks5", 0)));
  EXPECT_EQ(lines[1], "ks5 0         var 1");
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  // The run's line is cut at 40 characters, in the middle of a word. Five passes over 4 ms of idle
  // polls make 1250 a second.
  const std::vector<std::string> expected = {
      "",
      "DEBUG: 'art' executed with 1250 CPS (cyc",
      "les/sec.)",
      "[username@host /]# exit",
  };
  EXPECT_EQ(tail, expected) << session.AllText();
  EXPECT_EQ(sys.processes[0].xRes, 320) << "the record the program left";
}

TEST_F(ScriptGraphics, AProgramThatNeedsMode13RunsOnceTheScreenIsInIt) {
  CompileProgram("wide", {"xRes 320", "yRes 200", "Colors 255", "shw sys.xRes"});
  CompileProgram("switch", {"res \"QB13\""});
  Type({{"wide"}, Runs("switch"), Runs("wide")});
  // The trace of the following step wipes the number, so just the snapshot taken after shw holds
  // it.
  const auto wrote_320 = std::count_if(snapshots.begin(), snapshots.end(), [](const auto& s) {
    return s.text.find("\n320\n") != std::string::npos;
  });
  EXPECT_EQ(wrote_320, 1);
  const std::string all = session.AllText();
  // Equal positions mean at most one such line, but also hold when there is none; the next check
  // rules that out.
  EXPECT_EQ(all.find("DEBUG: 'wide'"), all.rfind("DEBUG: 'wide'")) << "refused the first time";
  EXPECT_NE(all.find("DEBUG: 'wide'"), std::string::npos);
}

TEST_F(ScriptGraphics, ARefusedModeSwitchLeavesNoTextColumns) {
  CompileProgram("twelve", {"res \"QB12\"", "$set t, sys.TXTxRes", "shw t"});
  Type({Runs("twelve")});
  ASSERT_GE(snapshots.size(), 3u);
  // The third step shows t, which was copied from TXTxRes after the refused res.
  EXPECT_NE(snapshots[2].text.find("\n0\n"), std::string::npos) << snapshots[2].text;
  EXPECT_EQ(session.host.screen.vga().mode(), services::VideoMode::kText);
}

}  // namespace
