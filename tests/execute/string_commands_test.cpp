// The string and character commands, run as compiled programs. Variable r
// appears first in every case, so it is variable 0. A constant in double
// quotes keeps its quotes in the pool; "$add" with an empty destination is
// how a program gets a text without them.

#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace execute_test {
namespace {

using StringCommands = MachineFixture;

TEST_F(StringCommands, SetKeepsQuotesAndAddUnquotesConstants) {
  Check({
      {{"$set r, \"lo\""}, "\"lo\""},
      {{"$set r, 12"}, "12"},
      {{"$add \"hel\", r"}, "hel"},
      {{"$add \"hel\", r", "$add \"lo\", a", "$add a, r"}, "hello"},  // B <- b + a
      {{"$set r, \"x\"", "$add \"y\", r"}, "\"x\"y"},                 // a variable keeps its quotes
      {{"$add \"a\"\"b\", r"}, "a"},
  });
}

TEST_F(StringCommands, LeftRightAndMiddle) {
  const std::string abc = "$add \"abcdef\", r";
  const std::string minus_one = "%set n, 1";
  Check({
      {{abc, "$lft r, 3"}, "abc"},
      {{abc, "$lft r, 99"}, "abcdef"},
      {{abc, "$lft r, \"2\""}, "ab"},  // the count is Unquoted too
      {{abc, "$lft r, 40000"}, ""},    // outside 16 bits
      {{abc, minus_one, "%sub 0, n", "$lft r, n"}, ""},
      {{abc, "$rgt r, 2"}, "ef"},
      {{abc, "$rgt r, 9"}, "abcdef"},
      {{abc, "$mid r, 2, 3"}, "bcd"},
      {{abc, "$mid r, 2"}, "b"},
      {{abc, "$mid r, 2, e"}, "b"},  // an empty length counts as 1
      {{abc, "$mid r, 5, 9"}, "ef"},
      {{abc, "$mid r, 7, 1"}, ""},
      {{abc, "$mid r, 0, 3"}, ""},  // a start below 1
      {{abc, minus_one, "%sub 0, n", "$mid r, 2, n"}, ""},
      {{abc, "$mid r, 2.5, 2"}, "bc"},                   // 2.5 to the even 2
      {{"$set r, \"abcdef\"", "$mid r, 1, 3"}, "\"ab"},  // only constants are Unquoted
  });
}

TEST_F(StringCommands, HexAndCipher) {
  Check({
      {{"$add \"abc\", r", "$c2h r"}, "616263"},
      {{"$add \"abc\", r", "$c2h r", "$h2c r"}, "abc"},
      {{"$set r, 123", "$h2c r"}, ""},  // odd length
      {{"$add \"secret text\", r", "$cpt r, \"key\"", "$dcp r, \"key\""}, "secret text"},
      {{"$add \"secret\", r", "$cpt r, k"}, ""},  // an empty key
  });
}

TEST_F(StringCommands, CharacterCodes) {
  Check({
      {{"$add \"A\", r", "asc r"}, "65"},
      {{"asc r"}, "0"},
      {{"%set r, 321", "chr r"}, "A"},  // the low 8 bits
      {{"%set r, 200", "chr r", "asc r"}, "200"},
      {{"#set r, 3000000000", "chr r"}, ""},
      {{"%set r, 65.5", "chr r"}, "B"},  // 65.5 to the even 66
  });
}

}  // namespace
}  // namespace execute_test
