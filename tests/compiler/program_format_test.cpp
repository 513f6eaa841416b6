/*
 * Checks the bytes of a compiled program and the functions that write and read them. A program is
 * a header of set size followed by an LZW-packed body, which holds the command records and then
 * the constant pool. The tests compare encoded values with bytes written out by hand and then
 * decode them again, so a mistake shared by encoder and decoder still shows. The decoders return
 * an empty optional for input that is cut short, which is why has_value is asserted before a
 * result is used.
 */
#include "compiler/program_format.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

#include <string>
#include <vector>

#include "compiler/packed_stream.h"

namespace compiler {
namespace {

using test_support::Bytes;
using test_support::Hex;

constexpr std::uint8_t kSet = 2;       // "%set"
constexpr std::uint8_t kEnd = 63;      // "end"
constexpr std::uint8_t kJump = 64;     // "jmp"
constexpr std::uint8_t kIfEqual = 71;  // "i=="

TEST(ProgramFormat, HeaderFieldsSitAtTheirOffsets) {
  ProgramHeader header;
  header.version = {'5', '1'};
  header.var_count = 0x0102;
  header.code_length = 0x03040506;
  header.location_count = 0x0708;
  header.body_length = 0x090A0B0C;
  header.constant_count = 0x0D0E;
  header.xRes = 640;
  header.yRes = 480;
  header.Colors = 255;
  header.TXTxRes = 80;
  header.TXTyRes = -2;
  header.xMem = -1000000;
  const std::string bytes = EncodeProgramHeader(header);
  // Numbers are stored lowest byte first. The counts and lengths use a different value in every
  // byte, so swapped or shifted fields show: 0x03040506 becomes 06 05 04 03. The negative -1000000
  // is FFF0BDC0h, stored as C0 BD F0 FF.
  EXPECT_EQ(Hex(bytes),
            "4B 53 35 31 23 03 4A 50 "        // "KS", "51", 803, "JP"
            "02 01 06 05 04 03 08 07 "        // variables, code length, locations
            "0C 0B 0A 09 0E 0D "              // body length, constants
            "80 02 E0 01 FF 00 50 00 FE FF "  // display requirements
            "C0 BD F0 FF");                   // extended memory
  ASSERT_EQ(bytes.size(), kProgramHeaderSize);
  EXPECT_EQ(DecodeProgramHeader(bytes), header);
}

TEST(ProgramFormat, HeaderDecodesFromTheStartOfAFile) {
  ProgramHeader header;
  header.version = {'5', '2'};
  header.var_count = -1;
  header.code_length = 2147483647;
  // The lowest 32-bit value. 2147483648 does not fit in an int, hence the subtraction.
  header.xMem = -2147483647 - 1;
  std::string file = EncodeProgramHeader(header) + "packed body";
  EXPECT_EQ(DecodeProgramHeader(file), header);
  // The fields come back as stored, a wrong magic too.
  file[0] = 'k';
  ASSERT_TRUE(DecodeProgramHeader(file).has_value());
  EXPECT_EQ(DecodeProgramHeader(file)->magic[0], 'k');
  EXPECT_FALSE(DecodeProgramHeader(file.substr(0, kProgramHeaderSize - 1)).has_value());
  EXPECT_FALSE(DecodeProgramHeader("").has_value());
}

TEST(ProgramFormat, IdentifyingBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  };
  // Eight bytes decide: "KS", two version bytes of any value, 803 as 23 03, and "JP". What follows
  // is not looked at, and a text with only seven of them is refused.
  const Case cases[] = {
      {"program", Bytes({'K', 'S', '5', '1', 0x23, 0x03, 'J', 'P'}), true},
      {"any version", Bytes({'K', 'S', '9', '9', 0x23, 0x03, 'J', 'P', 0}), true},
      {"lower-case magic", Bytes({'k', 'S', '5', '1', 0x23, 0x03, 'J', 'P'}), false},
      {"other number", Bytes({'K', 'S', '5', '1', 0x24, 0x03, 'J', 'P'}), false},
      {"other letters", Bytes({'K', 'S', '5', '1', 0x23, 0x03, 'J', 'Q'}), false},
      {"cut short", Bytes({'K', 'S', '5', '1', 0x23, 0x03, 'J'}), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCompiledProgram(c.bytes), c.expected) << c.name;
}

TEST(ProgramFormat, EndProgramFileBytes) {
  // The program of the single line "end": one record, no variables, labels
  // or constants, so every count is 1.
  std::string code;
  AppendCommandRecord(code, {kEnd, {}});
  ASSERT_EQ(Hex(code), "3F 00");
  ProgramHeader header;
  header.version = {'5', '1'};
  header.var_count = 1;
  header.code_length = static_cast<std::int32_t>(code.size());
  header.location_count = 1;
  header.body_length = static_cast<std::int32_t>(code.size());
  header.constant_count = 1;
  const std::string file = EncodeProgramHeader(header) + LzwPack(code);
  // Codes fill the bytes from the lowest bit up. The third, 256, takes bits 18 to 26, and its one
  // set bit, bit 26, is bit 2 of the fourth byte: 04.
  EXPECT_EQ(Hex(file),
            "4B 53 35 31 23 03 4A 50 01 00 02 00 00 00 01 00 02 00 00 00 01 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            // The packed body: codes 3Fh, 0, 256, 0, 0 in 9 bits.
            "3F 00 00 04 00");
  EXPECT_EQ(LzwUnpack(std::string_view(file).substr(kProgramHeaderSize)), code);
}

TEST(ProgramFormat, BodyOfASetAndEnd) {
  // %set a, 10 then end: variable 0, constant 1 (word 8193), constant "10".
  std::string body;
  AppendCommandRecord(body, {kSet, {0, kConstantWordBase + 1}});
  AppendCommandRecord(body, {kEnd, {}});
  // A record is the command number, the count of operand words, then the words, two bytes each.
  // The constant's word is 8192 + 1 = 2001h, stored as 01 20.
  EXPECT_EQ(Hex(body), "02 02 00 00 01 20 3F 00");
  // Taken before the pool is appended, because this length is the only mark of where the records
  // stop and the constants begin.
  const std::size_t code_length = body.size();
  body += EncodeConstantPool({"10"});
  EXPECT_EQ(Hex(body), "02 02 00 00 01 20 3F 00 02 00 31 30");
  EXPECT_EQ(body.size(), 12u);

  const auto records = DecodeCodeSection(std::string_view(body).substr(0, code_length));
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(*records, (std::vector<CommandRecord>{{kSet, {0, 8193}}, {kEnd, {}}}));
  const auto constants = DecodeConstantPool(std::string_view(body).substr(code_length));
  ASSERT_TRUE(constants.has_value());
  EXPECT_EQ(*constants, std::vector<std::string>{"10"});
}

TEST(ProgramFormat, JumpTargets) {
  // i== a, b with its target: two operand words and 32 bits, 10 bytes.
  CommandRecord compare{kIfEqual, {0, 1}};
  // A target takes two operand words, the low one first, so the record grows from two words to
  // four. It starts at byte 6, behind number, count and two operands.
  SetTargetAt(compare, kCompareTargetWord, 0x00012345);
  std::string code;
  AppendCommandRecord(code, compare);
  EXPECT_EQ(Hex(code), "47 04 00 00 01 00 45 23 01 00");
  EXPECT_EQ(Hex(code.substr(kCompareTargetOffset)), "45 23 01 00");

  struct Case {
    std::int32_t target;
    const char* bytes;
  };
  const Case cases[] = {
      {0, "00 00 00 00"},          {512, "00 02 00 00"}, {65536, "00 00 01 00"},
      {2147483647, "FF FF FF 7F"}, {-1, "FF FF FF FF"},
  };
  for (const Case& c : cases) {
    CommandRecord jump{kJump, {}};
    SetTargetAt(jump, kJumpTargetWord, c.target);
    std::string bytes;
    AppendCommandRecord(bytes, jump);
    EXPECT_EQ(Hex(bytes), std::string("40 02 ") + c.bytes) << c.target;
    const auto decoded = DecodeCommandRecord(bytes, 0);
    ASSERT_TRUE(decoded.has_value()) << c.target;
    EXPECT_EQ(TargetAt(*decoded, kJumpTargetWord), c.target);
  }
  // A record too short for both target words reads as 0, even when one of them is there, as in {1,
  // 2, 3}. Since 0 is a storable target too, the result alone does not tell the two apart.
  EXPECT_EQ(TargetAt(CommandRecord{kEnd, {}}, kJumpTargetWord), 0);
  EXPECT_EQ(TargetAt(CommandRecord{kIfEqual, {1, 2, 3}}, kCompareTargetWord), 0);
}

TEST(ProgramFormat, RecordsAtOffsetsAndCutShort) {
  std::string code;
  AppendCommandRecord(code, {kSet, {5, 8200}});
  AppendCommandRecord(code, {kEnd, {}});
  const auto second = DecodeCommandRecord(code, 6);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (CommandRecord{kEnd, {}}));

  struct Case {
    const char* name;
    std::string code;
    std::size_t offset;
  };
  // The second record starts at 6: two bytes and two words of two bytes. Cut to 7 bytes, it has a
  // number but no count; cut to 5, the first record promises four operand bytes and has three.
  const Case cases[] = {
      {"offset at the end", code, code.size()},
      {"offset past the end", code, code.size() + 5},
      {"one byte left", code.substr(0, 7), 6},
      {"words cut short", code.substr(0, 5), 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeCommandRecord(c.code, c.offset).has_value()) << c.name;
  }
  // One cut record refuses the whole section, although the record before it is complete.
  EXPECT_FALSE(DecodeCodeSection(code.substr(0, 7)).has_value());
  EXPECT_TRUE(DecodeCodeSection("").has_value());
}

TEST(ProgramFormat, ConstantPoolRoundTripsAndRefusesCutEntries) {
  // The explicit length 3 keeps the zero byte in the last constant; without it the string would
  // stop at "a". The pool stores lengths, so such bytes survive.
  const std::vector<std::string> constants = {"10", "010", "\"hello\"", std::string(300, 'x'),
                                              std::string("a\0b", 3)};
  const std::string pool = EncodeConstantPool(constants);
  EXPECT_EQ(Hex(pool.substr(0, 9)), "02 00 31 30 03 00 30 31 30");
  EXPECT_EQ(pool.size(), 2 * constants.size() + 2 + 3 + 7 + 300 + 3);
  EXPECT_EQ(DecodeConstantPool(pool), constants);

  struct Case {
    const char* name;
    std::string pool;
  };
  const Case cases[] = {
      {"length cut short", pool + Bytes({0x05})},
      {"text cut short", pool + Bytes({0x05, 0x00, 'a', 'b'})},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeConstantPool(c.pool).has_value()) << c.name;
}

}  // namespace
}  // namespace compiler
