/*
 * Pins the byte layout of a compiled program by comparing encoder output with hex written out by
 * hand, then reading the same bytes back through the decoders. A program is a fixed header
 * followed by an LZW-packed body, and the unpacked body is the code records with the constant pool
 * directly behind them. Numbers are stored low byte first. Truncated input must come back as an
 * empty optional rather than as partial data.
 */
#include "ks5x/program_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ks5x/packed_stream.h"
#include "support/bytes.h"

namespace compiler {
namespace {

using test_support::Bytes;
using test_support::Hex;

// Command numbers form the first byte of a record, so 63 appears as 3F and 71 as 47 in the
// expected bytes below.
constexpr std::uint8_t kSet = 2;       // "%set"
constexpr std::uint8_t kEnd = 63;      // "end"
constexpr std::uint8_t kJump = 64;     // "jmp"
constexpr std::uint8_t kIfEqual = 71;  // "i=="

// Most values have differing bytes, so a swapped byte or a shifted field shows up in the hex:
// 0x0102 is stored as 02 01. Negative values are two's complement, -2 as FE FF and -1000000 as C0
// BD F0 FF.
TEST(ProgramFormat, HeaderFieldsSitAtTheirOffsets) {
  ks5x::ProgramHeader header;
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
  const std::string bytes = ks5x::EncodeProgramHeader(header);
  EXPECT_EQ(Hex(bytes),
            "4B 53 35 31 23 03 4A 50 "        // "KS", "51", 803, "JP"
            "02 01 06 05 04 03 08 07 "        // variables, code length, locations
            "0C 0B 0A 09 0E 0D "              // body length, constants
            "80 02 E0 01 FF 00 50 00 FE FF "  // display requirements
            "C0 BD F0 FF");                   // extended memory
  ASSERT_EQ(bytes.size(), ks5x::kProgramHeaderSize);
  EXPECT_EQ(ks5x::DecodeProgramHeader(bytes), header);
}

// Uses the extreme 32-bit values and text behind the header, since the decoder is handed a whole
// file and must ignore what follows the header.
TEST(ProgramFormat, HeaderDecodesFromTheStartOfAFile) {
  ks5x::ProgramHeader header;
  header.version = {'5', '2'};
  header.var_count = -1;
  header.code_length = 2147483647;
  header.xMem = -2147483647 - 1;
  std::string file = ks5x::EncodeProgramHeader(header) + "packed body";
  EXPECT_EQ(ks5x::DecodeProgramHeader(file), header);
  // The fields come back as stored, a wrong magic too.
  file[0] = 'k';
  ASSERT_TRUE(ks5x::DecodeProgramHeader(file).has_value());
  EXPECT_EQ(ks5x::DecodeProgramHeader(file)->magic[0], 'k');
  // One byte less than a full header yields no value at all, not a header with its last field
  // guessed.
  EXPECT_FALSE(ks5x::DecodeProgramHeader(file.substr(0, ks5x::kProgramHeaderSize - 1)).has_value());
  EXPECT_FALSE(ks5x::DecodeProgramHeader("").has_value());
}

// Identification needs eight bytes, not a whole header. It compares the two magic letters, the
// number 803 (23 03) and the closing JP, and skips the version in bytes 2 and 3, so 99 passes.
TEST(ProgramFormat, IdentifyingBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  };
  const Case cases[] = {
      {"program", Bytes({'K', 'S', '5', '1', 0x23, 0x03, 'J', 'P'}), true},
      {"any version", Bytes({'K', 'S', '9', '9', 0x23, 0x03, 'J', 'P', 0}), true},
      {"lower-case magic", Bytes({'k', 'S', '5', '1', 0x23, 0x03, 'J', 'P'}), false},
      {"other number", Bytes({'K', 'S', '5', '1', 0x24, 0x03, 'J', 'P'}), false},
      {"other letters", Bytes({'K', 'S', '5', '1', 0x23, 0x03, 'J', 'Q'}), false},
      {"cut short", Bytes({'K', 'S', '5', '1', 0x23, 0x03, 'J'}), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ks5x::IsCompiledProgram(c.bytes), c.expected) << c.name;
}

TEST(ProgramFormat, EndProgramFileBytes) {
  // The program of the single line "end": one record, no variables, labels
  // or constants, so every count is 1.
  std::string code;
  ks5x::AppendCommandRecord(code, {kEnd, {}});
  ASSERT_EQ(Hex(code), "3F 00");
  ks5x::ProgramHeader header;
  header.version = {'5', '1'};
  header.var_count = 1;
  // Both lengths count unpacked bytes: they are 2 here although the packed body takes 5. They are
  // equal because no constants follow the code.
  header.code_length = static_cast<std::int32_t>(code.size());
  header.location_count = 1;
  header.body_length = static_cast<std::int32_t>(code.size());
  header.constant_count = 1;
  const std::string file = ks5x::EncodeProgramHeader(header) + ks5x::LzwPack(code);
  // Codes are packed from the low bit up. The third code, 256, occupies bits 18 to 26, so its top
  // bit lands on bit 2 of the fourth body byte, giving 04.
  EXPECT_EQ(Hex(file),
            "4B 53 35 31 23 03 4A 50 01 00 02 00 00 00 01 00 02 00 00 00 01 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            // The packed body: codes 3Fh, 0, 256, 0, 0 in 9 bits.
            "3F 00 00 04 00");
  EXPECT_EQ(ks5x::LzwUnpack(std::string_view(file).substr(ks5x::kProgramHeaderSize)), code);
}

TEST(ProgramFormat, BodyOfASetAndEnd) {
  // %set a, 10 then end: variable 0, constant 1 (word 8193), constant "10".
  std::string body;
  // A record is the command byte, a count of words, then the words. Operands from
  // kConstantWordBase up refer to constants: 8193 is 2001h, stored as 01 20.
  ks5x::AppendCommandRecord(body, {kSet, {0, ks5x::kConstantWordBase + 1}});
  ks5x::AppendCommandRecord(body, {kEnd, {}});
  EXPECT_EQ(Hex(body), "02 02 00 00 01 20 3F 00");
  // Taken before the pool is appended, because nothing in the body marks where the code stops. The
  // header's code length serves as that split point, here 8 of 12 bytes.
  const std::size_t code_length = body.size();
  body += ks5x::EncodeConstantPool({"10"});
  EXPECT_EQ(Hex(body), "02 02 00 00 01 20 3F 00 02 00 31 30");
  EXPECT_EQ(body.size(), 12u);

  const auto records = ks5x::DecodeCodeSection(std::string_view(body).substr(0, code_length));
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(*records, (std::vector<ks5x::CommandRecord>{{kSet, {0, 8193}}, {kEnd, {}}}));
  const auto constants = ks5x::DecodeConstantPool(std::string_view(body).substr(code_length));
  ASSERT_TRUE(constants.has_value());
  EXPECT_EQ(*constants, std::vector<std::string>{"10"});
}

TEST(ProgramFormat, JumpTargets) {
  // i== a, b with its target: two operand words and 32 bits, 10 bytes.
  ks5x::CommandRecord compare{kIfEqual, {0, 1}};
  // Setting the target extends the record from two words to four, so the count byte reads 04. The
  // low word comes first: 00012345h becomes 2345h, then 0001h.
  ks5x::SetTargetAt(compare, ks5x::kCompareTargetWord, 0x00012345);
  std::string code;
  ks5x::AppendCommandRecord(code, compare);
  EXPECT_EQ(Hex(code), "47 04 00 00 01 00 45 23 01 00");
  EXPECT_EQ(Hex(code.substr(ks5x::kCompareTargetOffset)), "45 23 01 00");

  struct Case {
    std::int32_t target;
    const char* bytes;
  };
  // The values reach the second byte, the second word and the sign bit in turn, so losing or
  // misplacing either half changes the result.
  const Case cases[] = {
      {0, "00 00 00 00"},          {512, "00 02 00 00"}, {65536, "00 00 01 00"},
      {2147483647, "FF FF FF 7F"}, {-1, "FF FF FF FF"},
  };
  for (const Case& c : cases) {
    ks5x::CommandRecord jump{kJump, {}};
    ks5x::SetTargetAt(jump, ks5x::kJumpTargetWord, c.target);
    std::string bytes;
    ks5x::AppendCommandRecord(bytes, jump);
    EXPECT_EQ(Hex(bytes), std::string("40 02 ") + c.bytes) << c.target;
    const auto decoded = ks5x::DecodeCommandRecord(bytes, 0);
    ASSERT_TRUE(decoded.has_value()) << c.target;
    EXPECT_EQ(ks5x::TargetAt(*decoded, ks5x::kJumpTargetWord), c.target);
  }
  // A record too short for both target words gives 0. The second one has three words, enough for
  // the low half only. A result of 0 therefore can't tell a missing target from a jump to position
  // 0.
  EXPECT_EQ(ks5x::TargetAt(ks5x::CommandRecord{kEnd, {}}, ks5x::kJumpTargetWord), 0);
  EXPECT_EQ(ks5x::TargetAt(ks5x::CommandRecord{kIfEqual, {1, 2, 3}}, ks5x::kCompareTargetWord), 0);
}

TEST(ProgramFormat, RecordsAtOffsetsAndCutShort) {
  std::string code;
  ks5x::AppendCommandRecord(code, {kSet, {5, 8200}});
  ks5x::AppendCommandRecord(code, {kEnd, {}});
  // The %set record takes 2 + 2 * 2 = 6 bytes, so the next one starts at offset 6.
  const auto second = ks5x::DecodeCommandRecord(code, 6);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (ks5x::CommandRecord{kEnd, {}}));

  struct Case {
    const char* name;
    std::string code;
    std::size_t offset;
  };
  // The last two cases stop at different points: one has a command byte without its count, the
  // other a count of 2 words with only 3 bytes behind it.
  const Case cases[] = {
      {"offset at the end", code, code.size()},
      {"offset past the end", code, code.size() + 5},
      {"one byte left", code.substr(0, 7), 6},
      {"words cut short", code.substr(0, 5), 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ks5x::DecodeCommandRecord(c.code, c.offset).has_value()) << c.name;
  }
  // A cut last record rejects the whole section, even though the first is intact. Empty code is
  // valid.
  EXPECT_FALSE(ks5x::DecodeCodeSection(code.substr(0, 7)).has_value());
  EXPECT_TRUE(ks5x::DecodeCodeSection("").has_value());
}

TEST(ProgramFormat, ConstantPoolRoundTripsAndRefusesCutEntries) {
  // Constants are kept as text, so 10 and 010 stay distinct and quotes survive. The 300 characters
  // need both bytes of the length, and the explicit size 3 keeps the zero byte from ending the
  // string early.
  const std::vector<std::string> constants = {"10", "010", "\"hello\"", std::string(300, 'x'),
                                              std::string("a\0b", 3)};
  const std::string pool = ks5x::EncodeConstantPool(constants);
  EXPECT_EQ(Hex(pool.substr(0, 9)), "02 00 31 30 03 00 30 31 30");
  EXPECT_EQ(pool.size(), 2 * constants.size() + 2 + 3 + 7 + 300 + 3);
  EXPECT_EQ(ks5x::DecodeConstantPool(pool), constants);

  struct Case {
    const char* name;
    std::string pool;
  };
  // Five complete entries precede the damage, yet the decoder must refuse the pool rather than
  // return those five.
  const Case cases[] = {
      {"length cut short", pool + Bytes({0x05})},
      {"text cut short", pool + Bytes({0x05, 0x00, 'a', 'b'})},
  };
  for (const Case& c : cases) EXPECT_FALSE(ks5x::DecodeConstantPool(c.pool).has_value()) << c.name;
}

}  // namespace
}  // namespace compiler
