// The interpreter core: comparisons, jumps through the code window, operand
// kinds and the commands that do nothing.

#include "execute/interpreter.h"

#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace execute_test {
namespace {

class Interpreter : public MachineFixture {};

TEST_F(Interpreter, ComparisonsAreNumericOnlyForCanonicalNumbers) {
  struct Case {
    std::vector<std::string> setup;  // sets a and b
    std::string comparison;
    bool entered;
  };
  const std::string abc = "$add \"abc\", a";
  const std::vector<Case> cases = {
      {{"$set a, 5", "$set b, 5.0"}, "i==", false},  // "5.0" is no canonical number
      {{"$set a, 5", "$set b, 5"}, "i==", true},
      {{"$set a, 10", "$set b, 9"}, "i<<", false},  // numeric
      {{"$set a, 10x", "$set b, 9"}, "i<<", true},  // textual: "1" is below "9"
      {{"$set a, 10", "$set b, 9"}, "i>>", true},
      {{}, "i!=", false},  // two empty texts are equal texts
      {{}, "i==", true},
      {{"$set a, 5", "$set b, 05"}, "i==", false},
      {{"$set a, 3", "%sub 0, a", "$set b, .5"}, "i=<", true},  // -3 <= .5
      {{"$set a, 3", "%sub 0, a", "$set b, .5"}, "i=>", false},
      {{"$set a, 5", "$set b, 5"}, "i=>", true},
      {{"$set a, 5", "$set b, 5"}, "i=<", true},
      {{"$set a, 5", "$set b, 5"}, "i!=", false},
      {{"$set a, 100", "$set b, 20"}, "i>>", true},  // not "1" < "2"
      {{abc, "$add \"abd\", b"}, "i<<", true},
      {{abc, "$add \"ab\", b"}, "i>>", true},                    // a prefix is smaller
      {{"%set a, 200", "chr a", "$add \"A\", b"}, "i>>", true},  // bytes are unsigned
      {{"$set a, \"5\"", "$set b, 5"}, "i<<", true},             // a double quote: textual
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"%set r, 0", "$set a, a", "$set b, b"};
    lines.insert(lines.end(), c.setup.begin(), c.setup.end());
    lines.push_back(c.comparison + " a, b");
    lines.push_back("%set r, 1");
    lines.push_back("}");
    std::string source;
    for (const auto& line : lines) source += line + " | ";
    RunToEnd(lines);
    EXPECT_EQ(Variable(0), c.entered ? "1" : "0") << source;
    while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
  }
}

// A program of n six-byte records ("%set z, 1") after "%set r, 0", then end:
// long enough to span several windows.
std::vector<std::string> LongProgram(int n) {
  std::vector<std::string> lines = {"%set r, 0"};
  for (int i = 0; i < n; ++i) lines.push_back("%set z, 1");
  return lines;
}

TEST_F(Interpreter, JumpsReloadTheWindowOnlyWhenTheyLeaveIt) {
  CompileProgram("prog", LongProgram(200));
  Load("prog.ks5");
  auto& record = sys.processes[0];
  record.buffer[0] = 'X';  // a mark the next reload would overwrite
  execute::JumpTo(sys, 1, 511);
  EXPECT_EQ(record.curloc, 0);
  EXPECT_EQ(record.BufferLoc, 512);
  EXPECT_EQ(record.buffer[0], 'X') << "a jump inside the window reads nothing";
  execute::JumpTo(sys, 1, 512);
  EXPECT_EQ(record.curloc, 512);
  EXPECT_EQ(record.BufferLoc, 1);
  EXPECT_EQ(std::string(record.buffer.begin(), record.buffer.end()),
            wrapper::ReadXMem(sys, record.ks5, 512, 512));
  execute::JumpTo(sys, 1, 1030);
  EXPECT_EQ(record.curloc, 1024);
  EXPECT_EQ(record.BufferLoc, 7);
  // The last window is short: what lies past the code block reads as zero.
  const std::string tail = wrapper::ReadXMem(sys, record.ks5, 1024, 512);
  ASSERT_LT(tail.size(), 512u);
  EXPECT_EQ(std::string(record.buffer.begin(), record.buffer.end()),
            tail + std::string(512 - tail.size(), '\0'));
}

TEST_F(Interpreter, OperandsThatCrossTheWindowEdgeComeFromBothWindows) {
  // 84 six-byte records fill 504 bytes, "x++" takes 504-507, and the record
  // at 508 has its operand bytes at 510, 511 | 512, 513.
  std::vector<std::string> lines = LongProgram(83);
  lines.push_back("x++");
  lines.push_back("%set r, 7");
  RunToEnd(lines);
  ASSERT_EQ(wrapper::ReadXMem(sys, sys.processes[0].ks5, 508, 2), std::string("\x02\x02", 2));
  EXPECT_EQ(Variable(0), "7");
  EXPECT_EQ(sys.processes[0].curloc, 512);
}

TEST_F(Interpreter, AComparisonAcrossTheWindowEdgeJumpsBack) {
  // 83 six-byte records and "x++" fill 502 bytes; the loop starts there
  // with "r++", the comparison at 506 has its operands at 508-515 and the
  // jump at 516 goes back into the first window.
  std::vector<std::string> lines = LongProgram(82);
  lines.insert(lines.end(), {"x++", "top:", "r++", "i<< r, 3", "jmp top", "}"});
  RunToEnd(lines);
  ASSERT_EQ(wrapper::ReadXMem(sys, sys.processes[0].ks5, 506, 2), std::string("\x44\x04", 2));
  EXPECT_EQ(Variable(0), "3");
}

TEST_F(Interpreter, OperandKindsAndDestinations) {
  CompileProgram("prog", {"%set r, 1", "%set sys.CPS, 5", "%set q, sys.CPS", "end"});
  sys.state.CPS = 1234;
  Load("prog.ks5");
  for (int i = 0; i < 3; ++i) execute::RunKSCMD(sys, 1);
  EXPECT_EQ(sys.state.CPS, 1234) << "a system variable takes no value";
  EXPECT_EQ(Variable(1), "1234");
  EXPECT_EQ(Variable(16384 + 12), "1234");
  EXPECT_EQ(Variable(8193), "1") << "the first constant";
  EXPECT_EQ(Variable(8199), "") << "beyond the pool";
  EXPECT_EQ(Variable(40), "") << "beyond the program's variables";
  execute::SetVariable(sys, 40, 1, "dropped");
  EXPECT_EQ(Variable(40), "");
  execute::SetVariable(sys, 8193, 1, "dropped");
  EXPECT_EQ(Variable(8193), "1");
  EXPECT_EQ(Variable(-5), "");
  EXPECT_EQ(Variable(16384 + 18), "") << "no such system variable";
}

TEST_F(Interpreter, ATextLongerThanASlotLeavesTheVariableEmpty) {
  // r doubles from one byte to 8192, then grows by one.
  std::vector<std::string> lines = {"$add \"x\", r", "$add \"n\", n"};
  for (int i = 0; i < 13; ++i) lines.push_back("$add r, r");
  lines.push_back("$set c, r");
  lines.push_back("$add \"y\", r");
  for (const bool kit : {false, true}) {
    SCOPED_TRACE(kit ? "extended memory" : "swap files");
    if (kit) StartKit();
    RunToEnd(lines);
    EXPECT_EQ(Variable(2), std::string(8192, 'x'));
    EXPECT_EQ(Variable(0), "") << "8193 bytes record their length only";
    EXPECT_EQ(Variable(1), "n") << "the neighbouring slot is untouched";
    while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
  }
}

TEST_F(Interpreter, AVariableWrittenFromOutsideTheProgramIsReadAnew) {
  // The machine keeps what it read of r; a write to the block by anyone else
  // must be what the next command reads.
  StartKit();
  CompileProgram("prog", {"%set r, 5", "i== r, 7", "%set q, 1", "}", "%add 1, r", "end"});
  Load("prog.ks5");
  execute::RunKSCMD(sys, 1);
  ASSERT_EQ(Variable(0), "5");
  const std::int16_t block = sys.processes[0].var;
  wrapper::WriteXMem(sys, block, 0, std::string("\x01\x00", 2));
  wrapper::WriteXMem(sys, block, 2, "7");
  execute::RunKSCMD(sys, 1);  // i== r, 7: now equal, so the block is entered
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(Variable(1), "1");
  execute::RunKSCMD(sys, 1);
  EXPECT_EQ(Variable(0), "8");
  EXPECT_EQ(wrapper::ReadXMem(sys, block, 0, 3), std::string("\x01\x00"
                                                             "8",
                                                             3))
      << "the machine's store is in the block";
}

TEST_F(Interpreter, CommandsWithoutAMeaningConsumeTheirOperands) {
  RunToEnd({"%set r, 1", "fgc 1, 2, 3", "bgc 4", "ret", "clear", "noop", "%set r, 2"});
  EXPECT_EQ(Variable(0), "2");
  EXPECT_EQ(sys.screen().foreground(), 7);
}

TEST_F(Interpreter, ProceduresAreNeverCalled) {
  RunToEnd({"%set r, 1", "call show", "%set q, 2", "end", "proc show", "%set r, 9", "end proc"});
  EXPECT_EQ(Variable(0), "1");
  EXPECT_EQ(Variable(1), "2") << "the main program goes on after the call";
}

TEST_F(Interpreter, CommandsAreKnownByName) {
  CompileProgram("prog", {"%set r, 1", "%set q, 1", "end"});
  Load("prog.ks5");
  // "cls" is in no slot of the table, but the machine knows it.
  sys.commands[100].name = {'c', 'l', 's', ' ', ' '};
  sys.screen().Print("text on the screen");
  execute::ExecuteCommand(sys, 100, {}, 1);
  EXPECT_EQ(sys.screen().RowText(1), std::string(80, ' '));
  // A name the machine does not know does nothing; the slot decides, not
  // the number.
  sys.commands[101].name = {'i', 'x', 'x', ' ', ' '};
  const std::uint8_t set_operands[] = {0, 0, 0x01, 0x20};  // r, constant 1
  execute::ExecuteCommand(sys, 101, set_operands, 1);
  EXPECT_EQ(Variable(0), "");
  sys.commands[102].name = {'%', 's', 'e', 't', ' '};
  const std::uint8_t set_operands2[] = {1, 0, 0x01, 0x20};
  execute::ExecuteCommand(sys, 102, set_operands2, 1);
  EXPECT_EQ(Variable(1), "1");
}

TEST_F(Interpreter, ARecordWithTooFewOperandsReadsEmptyValues) {
  CompileProgram("prog", {"%set r, 5", "end"});
  Load("prog.ks5");
  execute::RunKSCMD(sys, 1);
  const std::uint8_t only_a[] = {0, 0};
  execute::ExecuteCommand(sys, 3, only_a, 1);  // %add r: B missing
  EXPECT_EQ(Variable(0), "5");
  execute::ExecuteCommand(sys, 2, only_a, 1);  // %set r: b missing
  EXPECT_EQ(Variable(0), "0");
  const std::int32_t before = sys.processes[0].curloc + sys.processes[0].BufferLoc;
  execute::ExecuteCommand(sys, 64, only_a, 1);  // jmp without a whole target
  EXPECT_EQ(sys.processes[0].curloc + sys.processes[0].BufferLoc, before);
}

}  // namespace
}  // namespace execute_test
