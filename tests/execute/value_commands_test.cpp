// The numeric commands, run as compiled programs. In every case the variable
// r appears first, so it is variable 0.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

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

TEST_F(ValueCommands, WholeNumberResultsAreTheirDigits) {
  // Every digit count and both signs, at the bounds too.
  Check({
      {{"&set r, 0"}, "0"},
      {{"&set r, 7", "&sub 0, r"}, "-7"},
      {{"&set r, 10"}, "10"},
      {{"&set r, 99", "&add 1, r"}, "100"},
      {{"&set r, 12345", "&sub 0, r"}, "-12345"},
      {{"&set r, 1000000", "&sub 1, r"}, "-999999"},
      {{"&set r, 2147483600", "&add 47, r"}, "2147483647"},
      {{"&set r, 2147483647", "&sub 0, r", "&set t, 1", "&sub 0, t", "&add t, r"}, "-2147483648"},
      {{"%set r, 32766", "%add 5, r"}, "32767"},
      {{"%set r, 32767", "%sub 0, r", "%set t, 1", "%sub 0, t", "%add t, r"}, "-32768"},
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

// The typed commands work on the numbers of their operands, kept beside the
// texts: every result must be what the rules on the texts give, and a result
// read back by the next command must read as its text does.
TEST_F(ValueCommands, NumbersKeptBesideTheTextsGiveWhatTheTextsGive) {
  StartKit();  // the copies keep numbers for blocks in extended memory
  struct Type {
    char prefix;
    std::string upper, lower;
    int conversion;  // 0 integer, 1 single, 2 double
  };
  const Type kDouble = {'#', "1.79769313486231D+307", "-1.79769313486231D+307", 2};
  const std::vector<Type> types = {
      {'%', "32767", "-32768", 0},
      {'&', "2147483647", "-2147483648", 0},
      {'!', "3.402823E+38", "-3.402823E+38", 1},
      kDouble,
  };
  // A value beyond a bound becomes the bound's text; then the text is
  // converted to the type.
  const auto clamp = [](const Type& type, const std::string& text) {
    const double v = services::Val(text);
    if (v > services::Val(type.upper)) return type.upper;
    if (v < services::Val(type.lower)) return type.lower;
    return text;
  };
  const auto convert = [](const Type& type, const std::string& text) {
    const double v = services::Val(text);
    if (type.conversion == 0) {
      const auto whole = services::RoundToInt32(v);
      return whole ? services::IntegerText(*whole) : std::string();
    }
    return type.conversion == 1 ? services::SingleNumberText(v) : services::NumberText(v);
  };
  using Result = std::optional<double>;
  struct Operation {
    std::string name;
    bool into_second;
    Result (*compute)(double, double);
  };
  const std::vector<Operation> operations = {
      {"add", true, [](double a, double b) -> Result { return a + b; }},
      {"sub", true, [](double a, double b) -> Result { return a - b; }},
      {"mul", false, [](double a, double b) -> Result { return a * b; }},
      {"div", false,
       [](double a, double b) -> Result {
         if (b == 0) return std::nullopt;
         return a / b;
       }},
  };
  // Literal operands only (a leading "-" would make a variable name). The
  // whole numbers at and past the integer bounds take the integer types'
  // whole-number path; their sums and differences reach past the bounds.
  const std::vector<std::string> operands = {"5",
                                             "5.0",
                                             "3",
                                             ".5",
                                             "0.1",
                                             "1E400",
                                             "32768.5",
                                             "2147483647",
                                             "1D-320",
                                             "7.038531E-26",
                                             "123456789012",
                                             "\"abc\"",
                                             "1.5",
                                             "0",
                                             "3.402823E+38",
                                             "32767",
                                             "32768",
                                             "65536",
                                             "2147483648",
                                             "4294967295"};

  for (const Type& type : types) {
    for (const Operation& operation : operations) {
      const std::string command = std::string(1, type.prefix) + operation.name;
      std::vector<std::string> lines;
      int pair = 0;
      for (const auto& x : operands) {
        for (const auto& y : operands) {
          const std::string k = std::to_string(pair++);
          lines.push_back("$set a" + k + ", " + x);
          lines.push_back("$set b" + k + ", " + y);
          lines.push_back(command + " a" + k + ", b" + k);
          lines.push_back("#set c" + k + ", " + (operation.into_second ? "b" : "a") + k);
        }
      }
      RunToEnd(lines, 100000);
      pair = 0;
      for (const auto& x : operands) {
        for (const auto& y : operands) {
          const int at = 3 * pair++;
          const double a = services::Val(clamp(type, x));
          const double b = services::Val(clamp(type, y));
          Result r = std::isfinite(a) && std::isfinite(b) ? operation.compute(a, b) : std::nullopt;
          if (r && !std::isfinite(*r)) r.reset();
          const std::string expected =
              convert(type, clamp(type, r ? services::NumberText(*r) : std::string()));
          const int result = operation.into_second ? at + 1 : at;
          const int kept = operation.into_second ? at : at + 1;
          const std::string what = command + " " + x + ", " + y;
          EXPECT_EQ(Variable(kept), operation.into_second ? x : y) << what;
          EXPECT_EQ(Variable(result), expected) << what;
          EXPECT_EQ(Variable(at + 2), convert(kDouble, clamp(kDouble, expected)))
              << what << " read back";
        }
      }
      while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
    }
  }
}

}  // namespace
}  // namespace execute_test
