// Whole compiles whose every byte is known: the header, the code section, the
// constant pool, the debug listing, the report and the work files left.

#include "compiler_test_support.h"

namespace {

using compiler_test::CompilerFixture;
using compiler_test::Hex;
using compiler_test::ToHex;

class CompilerGolden : public CompilerFixture {};

TEST_F(CompilerGolden, EndAloneIsTheSmallestProgram) {
  ASSERT_EQ(Compile("end"), compiler::kCompileOk);
  const auto program = ReadProgram();
  ASSERT_TRUE(program);
  // One record: command 3F with no operand words. There are no constants, so no pool follows it.
  const std::string body = Hex("3F 00");
  EXPECT_EQ(ToHex(program->body), ToHex(body));
  // "KS", "51", 803, "JP", variables 1, code 2, locations 1, body 2,
  // constants 1, no requirements, then the packed body.
  const std::string header =
      Hex("4B 53 35 31 23 03 4A 50 01 00 02 00 00 00 01 00 02 00 00 00 01 00"
          "00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  // Only the body is packed. The 36 header bytes stand in front of it as they are, with numbers
  // low byte first: 23 03 is 0x0323, or 803.
  EXPECT_EQ(ToHex(program->file), ToHex(header + ks5x::LzwPack(body)));
}

TEST_F(CompilerGolden, AnAssignmentGivesAVariableAndAConstant) {
  ASSERT_EQ(Compile("%set a, 10\r\nend"), compiler::kCompileOk);
  const auto program = ReadProgram();
  ASSERT_TRUE(program);
  // The %set record takes 6 bytes (command, count, two words) and end takes 2, which makes 8. The
  // pool entry adds 2 bytes of length and 2 of text, so the body has 12.
  EXPECT_EQ(program->header.code_length, 8);
  EXPECT_EQ(program->header.body_length, 12);
  EXPECT_EQ(program->header.var_count, 1);
  // Numbering starts at 1, so one constant gives a count of 2; a program without constants has 1.
  EXPECT_EQ(program->header.constant_count, 2);
  // variable 0, constant 8193; then the pool entry: length 2, "10".
  EXPECT_EQ(ToHex(program->body), ToHex(Hex("02 02 00 00 01 20 3F 00 02 00") + "10"));
}

TEST_F(CompilerGolden, AComparisonRecordCarriesItsTarget) {
  // The } leaves no record of its own. It only fills in the target of the comparison, whose 10
  // bytes put the next command at offset 10. The count byte is 4 because the target takes two
  // words after those of a and b.
  ASSERT_EQ(Compile("i== a, b\r\n}\r\nend"), compiler::kCompileOk);
  const auto program = ReadProgram();
  ASSERT_TRUE(program);
  // 47 04, the words of a and b, the offset after the "}" (10), then end.
  EXPECT_EQ(ToHex(program->body), ToHex(Hex("47 04 00 00 01 00 0A 00 00 00 3F 00")));
}

TEST_F(CompilerGolden, OperandWordsByKind) {
  // A system variable's word is 16384 plus its number, so 17 gives 0x4011, stored as 11 40.
  // Constants are told apart by their text: 10 and 010 get numbers 1 and 2, while the second 10
  // shares number 1. The source has no end, so the compiler adds one.
  ASSERT_EQ(Compile("dsp sys.xRes\r\ndsp sys.PMode\r\n%set a, 10\r\n%set b, 010\r\n"
                    "%set c, 10\r\ndsp sys.xres"),
            compiler::kCompileOk);
  const auto program = ReadProgram();
  ASSERT_TRUE(program);
  EXPECT_EQ(ToHex(program->body),
            ToHex(Hex("37 01 01 40  37 01 11 40"  // system variables 1 and 17
                      "02 02 00 00 01 20  02 02 01 00 02 20  02 02 02 00 01 20"
                      "37 01 03 00  3F 00"  // sys.xres is a variable
                      "02 00") +
                  "10" + Hex("03 00") + "010"));
  // a, b, c and the misspelled sys.xres, which takes the next free variable number, 3.
  EXPECT_EQ(program->header.var_count, 4);
  EXPECT_EQ(program->header.constant_count, 3);
}

TEST_F(CompilerGolden, CompilingTwiceGivesTheSameProgram) {
  // Takes in a requirement, a loop, a block and a procedure, so a table or work file carried over
  // from the first compile would be likely to change the second.
  const std::string source =
      "xRes 320\r\n%set n, 0\r\nloop:\r\nn++\r\ni<< n, 10\r\njmp loop\r\n}\r\n"
      "dsp \"done\"\r\ncall show\r\nend\r\nproc show\r\nshw n\r\nend proc\r\n";
  ASSERT_EQ(Compile(source), compiler::kCompileOk);
  const auto first = ReadProgram();
  ASSERT_EQ(Compile(source), compiler::kCompileOk);
  const auto second = ReadProgram();
  ASSERT_TRUE(first && second);
  // Compares the stored files, header and packed body together, not just the unpacked code.
  EXPECT_EQ(ToHex(first->file), ToHex(second->file));
}

TEST_F(CompilerGolden, DebugListingColumns) {
  ASSERT_EQ(Compile("%set a, 10\r\ntop:\r\ni== a, b\r\ndsp a\r\n}\r\njmp top\r\nend"),
            compiler::kCompileOk);
  const auto listing = ReadVFile("prog.debug");
  ASSERT_TRUE(listing);
  // Each Pos is the Pos before it plus that row's CLen: 0, 6, 16, 20, 26. The label has no row,
  // and its offset shows up as the 6 in the jmp row. The comparison's 20 is the offset just after
  // "dsp a", where its } stood. CMDC is the command byte in decimal, so 47 hex reads 71.
  const std::string expected = std::string("Pos  CMD  CMDC    Extra Info     CLen\r\n") +
                               //  Pos    CMD      CMDC       Extra Info          CLen
                               " 0   " + "%set " + "( 2)   " + " 0 8193        " + " 6\r\n" +
                               " 6   " + "i==  " + "( 71)  " + " 0 1 20        " + " 10\r\n" +
                               " 16  " + "dsp  " + "( 55)  " + " 0             " + " 4\r\n" +
                               " 20  " + "jmp  " + "( 64)  " + " 6             " + " 6\r\n" +
                               " 26  " + "end  " + "( 63)  " + "               " + " 2\r\n";
  EXPECT_EQ(*listing, expected);
}

TEST_F(CompilerGolden, SuccessReport) {
  const std::string source = "%set a, 10\r\ntop:\r\n%set b, \"x\"\r\nend";
  ASSERT_EQ(Compile(source), compiler::kCompileOk);
  const auto program = ReadProgram();
  ASSERT_TRUE(program);
  // The sizes are those of the source text and of the stored, packed file. Constants are counted
  // as they are here, 2 for 10 and "x", without the extra one in the header's count. The time is 0
  // because the clock does not move during a compile.
  const std::vector<std::string> expected = {
      "'prog' compiled to 'prog.ks5' without error. (10:00:00 | 12-21-2026)",
      "Commands compiled: 4 ",  // the label's record counts too
      "Source code size : " + std::to_string(source.size()) + "b",
      "Executable size  : " + std::to_string(program->file.size()) + "b",
      "Variables used   : 2",
      "Constants used   : 2",
      "Compile time     : 0 milliseconds.",
  };
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(CompilerGolden, WorkFilesAfterSuccess) {
  ASSERT_EQ(Compile("// head\r\nproc p\r\ndsp a\r\nend proc\r\ni== a, b\r\n}\r\nx:\r\ncall p"),
            compiler::kCompileOk);
  struct Case {
    std::string_view file;
    // An absent file is told apart from an empty one, which would be a string of length 0.
    std::optional<std::string> bytes;  // nothing: the file is gone
  };
  // The first five follow the source through the passes. Procedures and main part are split, with
  // comments dropped, then joined again with an end between them. Next the call becomes rjmp to a
  // label made from the procedure's name, and "end proc" becomes jret. Last, a noop is put between
  // a } and the label right after it.
  const Case cases[] = {
      {"TEMP/ProcDiv.HFF", "proc p\r\ndsp a\r\nend proc\r\n"},
      {"TEMP/MainDiv.HFF", "i== a, b\r\n}\r\nx:\r\ncall p\r\n"},
      {"TEMP/ProcAll.HFF",
       "i== a, b\r\n}\r\nx:\r\ncall p\r\nend\r\nproc p\r\ndsp a\r\nend proc\r\n"},
      {"TEMP/ProcFix.HFF",
       "i== a, b\r\n}\r\nx:\r\nrjmp __803ProC_p\r\nend\r\n__803ProC_p:\r\ndsp a\r\njret\r\n"},
      {"TEMP/CProg.HFF",
       "i== a, b\r\n}\r\nnoop\r\nx:\r\nrjmp __803ProC_p\r\nend\r\n__803ProC_p:\r\ndsp "
       "a\r\njret\r\n"},
      {"TEMP/cc.c", std::nullopt},
      {"TEMP/cc.cns", std::nullopt},
      {"TEMP/cc.c2", std::nullopt},
      {"TEMP/cc.lzw", std::nullopt},
      {"TEMP/compiled.ks5", std::nullopt},
      {"TEMP/compiler.dbg", std::nullopt},
      {"TEMP/ks5err.ttp", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(HostBytes(c.file), c.bytes) << c.file;
  EXPECT_EQ(ArrayFileCount(), 0u) << "symbol tables and block starts are deleted";
  const auto program = ReadProgram();
  ASSERT_TRUE(program);
  // i== (its target 10 is the noop), noop, rjmp, end, dsp, jret.
  EXPECT_EQ(ToHex(program->body),
            ToHex(Hex("47 04 00 00 01 00 0A 00 00 00 52 00 53 00 3F 00 37 01 00 00 54 00")));
  // Two labels, x and the one made for p, plus one, as a program without labels already has a
  // count of 1.
  EXPECT_EQ(program->header.location_count, 3);
}

TEST_F(CompilerGolden, WorkFilesAfterAnError) {
  ASSERT_EQ(Compile("%set a, 10\r\n%set b, \"q\"\r\nbogus a"), compiler::kUnknownCommand);
  // The two assignments before the bad line were already written, and the error leaves them in
  // place. Each record ends with its constant's word, 8193 and then 8194.
  EXPECT_EQ(HostBytes("TEMP/cc.c"), Hex("02 02 00 00 01 20 02 02 01 00 02 20"));
  // In this work file each constant ends with \r and has no length in front, unlike an entry of
  // the finished pool.
  EXPECT_EQ(HostBytes("TEMP/cc.cns"), "10\r\"q\"\r");
  EXPECT_FALSE(HostExists("TEMP/ks5err.ttp"));
  // The error comes before the body is put together, so this file must not exist.
  EXPECT_FALSE(HostExists("TEMP/cc.c2"));
  EXPECT_EQ(ArrayFileCount(), 0u);
  EXPECT_FALSE(ReadVFile("prog.ks5"));
  EXPECT_FALSE(ReadVFile("prog.debug"));
}

}  // namespace
