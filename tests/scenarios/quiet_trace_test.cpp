// With the state trace off (HALVO_TRACE=off) a program's text and drawings
// stay on the screen while it runs; everything else of a run is the same.

#include <gtest/gtest.h>

#include <string>

#include "execute/machine_fixture.h"

namespace {

using execute_test::Runs;

// The value has to be exactly the word off, in upper or lower case: "off " with a blank behind it
// keeps the trace on, as do "0", the empty text and nullptr, which stands for an unset variable.
TEST(StateTraceChoice, OnlyOffTurnsItOff) {
  struct Case {
    const char* value;
    bool wanted;
  };
  const Case cases[] = {
      {nullptr, true}, {"", true},     {"on", true},   {"0", true},
      {"off", false},  {"OFF", false}, {"Off", false}, {"off ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(services::StateTraceWanted(c.value), c.wanted) << (c.value ? c.value : "(unset)");
  }
}

class QuietTrace : public execute_test::MachineFixture {};

TEST_F(QuietTrace, APrintingProgramsTextStaysOnTheScreen) {
  session.host.state_trace = false;
  CompileProgram("hello", {"dsp \"one\\ntwo \"", "shw \"three\"", "$set n, 4", "shw n"});
  Type({Runs("hello")});
  ASSERT_EQ(snapshots.size(), 5u) << "four commands and the end";
  const std::string last = snapshots.back().text;
  EXPECT_EQ(last.find("origin"), std::string::npos) << last;
  const std::string all = session.AllText();
  // dsp writes its text without the quotes and ends no line, so the quoted "three" of shw follows
  // "two " on the same row.
  EXPECT_NE(
      all.find("[username@host /]# hello\none\ntwo \"three\"\n4\n\nDEBUG: 'hello' executed with"),
      std::string::npos)
      << all;
}

TEST_F(QuietTrace, TheTraceStillWipesTheScreenByDefault) {
  CompileProgram("hello", {"dsp \"one\"", "shw \"two\""});
  Type({Runs("hello")});
  ASSERT_EQ(snapshots.size(), 3u);
  // rfind with position 0 matches only at the very start, so the trace must begin the screen.
  EXPECT_EQ(snapshots.back().text.rfind("origin", 0), 0u) << snapshots.back().text;
  EXPECT_EQ(session.AllText().find("one"), std::string::npos);
}

TEST_F(QuietTrace, DrawingsStayInMode13) {
  session.host.state_trace = false;
  CompileProgram("art", {"res \"QB13\"", "line 10, 150, 60, 190, 4, \"b\"", "pset 160, 170, 300",
                         "circ 250, 170, 20, 258"});
  std::vector<int> box_edge;
  // Samples one point on the box's left edge after each step: 0 after res, then 4 after line,
  // pset, circ and the end.
  after_step = [&](int) { box_edge.push_back(session.host.screen.vga().Pixel(10, 170)); };
  Type({Runs("art")});
  const std::vector<int> expected = {0, 4, 4, 4, 4};
  EXPECT_EQ(box_edge, expected) << "drawn at the second step and never wiped";
  // Colours wrap at 255, so 300 gives 45; 258 gives 3 at x 250 + 20 = 270, the circle's rightmost
  // point.
  EXPECT_EQ(session.host.screen.vga().Pixel(160, 170), 45);
  EXPECT_EQ(session.host.screen.vga().Pixel(270, 170), 3);
}

}  // namespace
