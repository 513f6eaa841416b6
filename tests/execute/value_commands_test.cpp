// The numeric commands, run as compiled programs. In every case the variable
// r appears first, so it is variable 0.

#include <gtest/gtest.h>

#include "execute/values.h"
#include "machine_fixture.h"

namespace execute_test {
namespace {

using ValueCommands = MachineFixture;

TEST_F(ValueCommands, SetHoldsToTheTypeAndConverts) {
  Check({
      {{"%set r, 5.6"}, "6"},
      {{"%set r, 6.5"}, "6"},  // halves go to the even neighbour
      {{"%set r, 7.5"}, "8"},
      {{"%set r, 99999"}, "32767"},
      {{"#set r, 99999", "#sub 0, r", "%set r, r"}, "-32768"},
      {{"%set r, \"abc\""}, "0"},
      {{"&set r, 2147483647.4"}, "2147483647"},
      {{"&set r, 3000000000"}, "2147483647"},
      {{"!set r, 5", "!sub 0, r", "!set r, r"}, "-5"},
      {{"!set r, 1E39"}, "3.402823E+38"},
      {{"!set r, .1"}, ".1"},
      {{"#set r, 1E400"}, "1.79769313486231D+307"},
      {{"#set r, 0.50"}, ".5"},
  });
}

TEST_F(ValueCommands, AddAndSubStoreIntoTheSecondOperand) {
  Check({
      {{"%set r, 3", "%set a, 5", "%add a, r"}, "8"},
      {{"%set r, 3", "%set a, 5", "%sub a, r"}, "2"},               // first minus second
      {{"%set r, 3", "%set a, 5", "%add a, r", "%set r, a"}, "5"},  // the first is unchanged
      {{"&set r, 2147483647", "&add 1, r"}, "2147483647"},
      {{"#set r, .25", "#add .5, r"}, ".75"},
  });
}

TEST_F(ValueCommands, ArithmeticAndIntegerOperations) {
  Check({
      {{"%set r, 7", "%div r, 2"}, "4"},  // 3.5 to the even neighbour
      {{"#set r, 7", "#div r, 2"}, "3.5"},
      {{"%set r, 5", "%mod r, 3"}, "2"},
      {{"#set r, 5", "#sub 0, r", "%mod r, 3"}, "-2"},  // the sign of the first
      {{"%set r, 300", "%mul r, 300"}, "32767"},
      {{"%set r, 6", "%and r, 3"}, "2"},
      {{"%set r, 6", "%or r, 3"}, "7"},
      {{"%set r, 6", "%xor r, 3"}, "5"},
      {{"%set r, 2", "%pow r, 10"}, "1024"},
      {{"%set r, 2", "%pow r, 20"}, "32767"},
      {{"%set r, 10", "%sqr r"}, "3"},
      {{"#set r, 2", "#sqr r, 5"}, "1.4142135623730951"},
      {{"%set r, 7", "%idiv r, 2"}, "3"},
      {{"#set r, 7", "#sub 0, r", "&idiv r, 2"}, "-3"},  // toward zero
      {{"!set r, 1", "!div r, 3"}, ".33333334"},         // the fewest digits of that single
      {{"#set r, 1", "#div r, 3"}, ".3333333333333333"},
      {{"!set r, .1", "!add .2, r"}, ".3"},
      {{"#set r, .1", "#add .2, r"}, ".30000000000000004"},
  });
}

TEST_F(ValueCommands, FailedStepsStoreZeroExceptIntegerDivision) {
  Check({
      {{"%set r, 5", "%mod r, 0"}, "0"},
      {{"%set r, 5", "%div r, 0"}, "0"},
      {{"%set r, 5", "%idiv r, 0"}, ""},
      {{"#set r, 4", "#sub 0, r", "#sqr r"}, "0"},      // no root of -4
      {{"#set r, 8", "#sub 0, r", "#pow r, .5"}, "0"},  // no real power
      {{"#set r, 1E300", "#mul r, 1E300"}, "0"},        // overflow
      {{"#set r, 0", "#pow r, 2", "#sub 1, r", "#sub 0, r", "#pow r, .5"}, "0"},
      {{"!set r, 3E38", "!mod r, 7"}, "0"},  // an integer operand out of range
      {{"&set r, 0", "#set t, 3000000000", "#sub 0, t", "&set r, t", "&set m, 1", "&sub 0, m",
        "&idiv r, m"},
       ""},  // -2147483648 / -1 overflows
  });
}

TEST_F(ValueCommands, IncrementAndDecrementAreNeitherHeldNorConverted) {
  Check({
      {{"%set r, 5", "r++"}, "6"},
      {{"r--"}, "-1"},
      {{"$set r, \"abc\"", "r++"}, "1"},
      {{"#set r, 2.5", "r++"}, "3.5"},
      {{"%set r, 32767", "r++"}, "32768"},
  });
}

TEST_F(ValueCommands, RndScalesTheNextRandomNumber) {
  CompileProgram("prog", {"%set r, 0", "rnd r, 10", "end"});
  Load("prog.ks5");
  execute::RunKSCMD(sys, 1);  // %set
  services::Random expected = sys.rnd;
  execute::RunKSCMD(sys, 1);  // rnd
  EXPECT_EQ(Variable(0), services::NumberText(10 * expected.Next()));
  EXPECT_EQ(sys.rnd.state(), expected.state()) << "one number drawn";
}

}  // namespace
}  // namespace execute_test
