/*
 * Feeds hand-built object files to the reader and checks the segment, symbols or fault that come
 * back, then checks the text made from them. ObjectBuilder chains records into bytes, and
 * ReadObjectFile turns those into an ObjectContents with its fault and position. Symbols come back
 * in file order; SortSymbols is a separate step that callers run before they build a listing. The
 * last tests skip the reader and pass symbols and bytes straight to the functions that format
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_test_support.h"
#include "tools/segpeel/object_file.h"
#include "tools/segpeel/segpeel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tool_test::ObjectBuilder;

// The module header record an assembler writes first; skipped by the reader.
ObjectBuilder Module() {
  ObjectBuilder builder;
  // The 5 is the length of the name "t.asm". Type, two length bytes, six content bytes and a
  // checksum make 10 bytes, which is why the first record after it is expected at position 10 in
  // the fault table.
  builder.Record(0x80, {0x05, 't', '.', 'a', 's', 'm'});
  return builder;
}

Bytes Zeros(std::size_t count) {
  return Bytes(count, 0);
}

// Takes the first part by value, so the caller's bytes stay as they were and one header can begin
// many cases.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The segment is the complete expected result, gaps included, so a row also fixes its length.
struct SegmentCase {
  const char* name;
  Bytes object;
  Bytes segment;
};

// The segment reaches from offset 0 to the end of the furthest byte stored, and what no record
// wrote is zero: one byte at offset 16 gives 17 bytes. A record that stores nothing does not
// extend it, whatever its offset; the empty one at 300 leaves one byte. With nothing stored at all
// the result is a single zero, not an empty segment. Where records overlap, the later one wins.
TEST(SegpeelRecords, RebuildsTheSegment) {
  const std::vector<SegmentCase> cases{
      {"iterated data: 3 times AB CD",
       Module().IteratedData(0, 3, {0xAB, 0xCD}).ModuleEnd().bytes(),
       {0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD}},
      {"iterated data from offset 4",
       Module().IteratedData(4, 2, {0x11, 0x22, 0x33}).ModuleEnd().bytes(),
       Concat(Zeros(4), {0x11, 0x22, 0x33, 0x11, 0x22, 0x33})},
      {"iterated data repeated 0 times",
       Module().IteratedData(8, 0, {0x11}).ModuleEnd().bytes(),
       {0x00}},
      {"one data record at offset 16 only", Module().EnumeratedData(16, {0x5A}).ModuleEnd().bytes(),
       Concat(Zeros(16), {0x5A})},
      {"no data records at all", Module().ModuleEnd().bytes(), {0x00}},
      {"no records at all", {}, {0x00}},
      {"data with a gap, written out of order",
       Module().EnumeratedData(10, {1, 2, 3, 4}).EnumeratedData(0, {9, 8}).ModuleEnd().bytes(),
       Concat(Concat({9, 8}, Zeros(8)), {1, 2, 3, 4})},
      {"a later record overwrites an earlier one",
       Module().EnumeratedData(0, {1, 2, 3}).EnumeratedData(1, {7}).bytes(),
       {1, 7, 3}},
      {"an empty data record stores nothing",
       Module().EnumeratedData(0, {5}).EnumeratedData(300, {}).ModuleEnd().bytes(),
       {5}},
      {"reading ends at the module end",
       Module().EnumeratedData(0, {5}).ModuleEnd().EnumeratedData(1, {6}).bytes(),
       {5}},
      {"reading ends at a record of type 0",
       Module().EnumeratedData(0, {5}).Raw({0x00, 0xFF, 0xFF}).EnumeratedData(1, {6}).bytes(),
       {5}},
      {"other records are skipped by their length",
       Module()
           .Record(0x88, {0x00, 0xA2, 0x01, 0x00, 0x00})  // a comment that looks like data
           .Record(0x96, {0x04, 'C', 'O', 'D', 'E'})
           .Record(0x98, {0x28, 0x10, 0x00, 0x02, 0x01, 0x01})
           .EnumeratedData(0, {0xC3})
           .Record(0x9C, {0xC4, 0x01, 0x54, 0x01})
           .ModuleEnd()
           .bytes(),
       {0xC3}},
      {"the highest offsets of a 64 KB segment",
       Module().EnumeratedData(0xFFFE, {0x77, 0x88}).ModuleEnd().bytes(),
       Concat(Zeros(0xFFFE), {0x77, 0x88})},
  };
  for (const SegmentCase& row : cases) {
    const segpeel::ObjectContents contents = segpeel::ReadObjectFile(row.object);
    // These files are all readable, including those that end without a module end record or hold
    // no records at all.
    EXPECT_EQ(contents.fault, segpeel::ReadFault::kNone) << row.name;
    EXPECT_EQ(contents.segment, row.segment) << row.name;
  }
}

TEST(SegpeelRecords, ChecksumsAreNotVerified) {
  Bytes object = Module().EnumeratedData(0, {1, 2}).ModuleEnd().bytes();
  // The end record is type, two length bytes, one content byte and a checksum, so the byte before
  // it is sixth from the end. Flipping all its bits makes sure that the value really changes.
  object[object.size() - 6] ^= 0xFF;  // the data record's checksum, before the 5-byte end
  const segpeel::ObjectContents contents = segpeel::ReadObjectFile(object);
  EXPECT_EQ(contents.fault, segpeel::ReadFault::kNone);
  EXPECT_EQ(contents.segment, (Bytes{1, 2}));
}

// One record may hold several names, and several records add to one list. The order is that of the
// file: "later" stays last although its offset 4 is below that of "table".
TEST(SegpeelRecords, ReadsEveryPublicNameOfARecord) {
  const Bytes object = Module()
                           .Publics({{"start", 0}, {"table", 0x20}, {"finish", 0x31}})
                           .Publics({{"later", 4}})
                           .EnumeratedData(0, {0})
                           .ModuleEnd()
                           .bytes();
  const segpeel::ObjectContents contents = segpeel::ReadObjectFile(object);
  ASSERT_EQ(contents.fault, segpeel::ReadFault::kNone);
  // The loop below indexes the symbols, so the count must be right before it starts.
  ASSERT_EQ(contents.symbols.size(), 4u);
  const std::vector<std::pair<std::string, std::uint16_t>> expected{
      {"start", 0}, {"table", 0x20}, {"finish", 0x31}, {"later", 4}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(contents.symbols[i].name, expected[i].first) << i;
    EXPECT_EQ(contents.symbols[i].offset, expected[i].second) << i;
  }
}

TEST(SegpeelRecords, ManySymbolsAndHighOffsetsAreKept) {
  // More than 8192 symbols, and offsets past the signed 16-bit range.
  ObjectBuilder builder = Module();
  // The count is bounded by the offsets: the largest is 8999 * 7 = 62993, and beyond 9363 symbols
  // the product would no longer fit in 16 bits and would wrap.
  constexpr std::size_t kCount = 9000;
  for (std::size_t i = 0; i < kCount; ++i) {
    // Offsets fall as names rise: s0 gets 62993 and s8999 gets 0. The file order is thus the exact
    // reverse of the sorted one, and no symbol is in its place by luck.
    builder.Publics({{"s" + std::to_string(i), static_cast<std::uint16_t>((kCount - 1 - i) * 7)}});
  }
  std::vector<segpeel::PublicSymbol> symbols =
      segpeel::ReadObjectFile(builder.ModuleEnd().bytes()).symbols;
  ASSERT_EQ(symbols.size(), kCount);
  segpeel::SortSymbols(symbols);
  for (std::size_t i = 0; i < kCount; ++i) {
    // ASSERT stops at the first wrong place; with EXPECT one shift would print thousands of
    // failures.
    ASSERT_EQ(symbols[i].offset, i * 7) << i;
    ASSERT_EQ(symbols[i].name, "s" + std::to_string(kCount - 1 - i)) << i;
  }
  // 62993 does not fit a signed 16-bit number; it still sorts last.
  EXPECT_EQ(symbols.back().offset, 62993);
}

// The sort must be stable. At offset 8 "a" comes before "d", and at 40 "c" stays ahead of "b", so
// names do not break ties. The offset 40000 would be -25536 as a signed number and come first; it
// has to come last.
TEST(SegpeelRecords, SortKeepsEqualOffsetsInFileOrder) {
  std::vector<segpeel::PublicSymbol> symbols{{"c", 40}, {"a", 8}, {"b", 40},
                                             {"d", 8},  {"e", 0}, {"high", 40000}};
  segpeel::SortSymbols(symbols);
  std::vector<std::string> names;
  for (const auto& symbol : symbols) names.push_back(symbol.name);
  EXPECT_EQ(names, (std::vector<std::string>{"e", "a", "d", "c", "b", "high"}));
}

// The position is where the refused record starts, not the byte at which reading it went wrong.
struct FaultCase {
  const char* name;
  Bytes object;
  segpeel::ReadFault fault;
  std::size_t position;
};

// A record that runs past the file is truncated; one whose own content asks for more than its
// length allows is short, such as a name length of 0x40 with two letters after it. The position 18
// is the 10-byte header plus an 8-byte data record. The size limit is 65536 bytes: two bytes at
// 0xFFFF end at 0x10001, and 0x1000 repeats of two bytes from 0xF000 end at 0x11000.
TEST(SegpeelRecords, RefusesWhatItCannotRead) {
  using segpeel::ReadFault;
  const Bytes header = Module().bytes();  // 10 bytes
  const std::vector<FaultCase> cases{
      {"data record of segment 2", Module().EnumeratedData(0, {1}, 2).bytes(),
       ReadFault::kMultipleSegments, 10},
      {"iterated data of segment 2", Module().IteratedData(0, 1, {1}, 2).bytes(),
       ReadFault::kMultipleSegments, 10},
      {"public names of segment 2", Module().EnumeratedData(0, {1}).Publics({{"x", 0}}, 2).bytes(),
       ReadFault::kMultipleSegments, 18},
      {"record length past the end of the file",
       Concat(header, {0xA0, 0x10, 0x00, 0x01, 0x00, 0x00}), ReadFault::kTruncatedRecord, 10},
      {"file ends inside a record header", Concat(header, {0xA0, 0x10}),
       ReadFault::kTruncatedRecord, 10},
      {"skipped record past the end of the file", Concat(header, {0x88, 0xFF, 0x00, 0x00}),
       ReadFault::kTruncatedRecord, 10},
      {"name length past the record",
       Module().Record(0x90, {0x00, 0x01, 0x40, 'a', 'b'}).ModuleEnd().bytes(),
       ReadFault::kShortRecord, 10},
      {"public name without its offset",
       Module().Record(0x90, {0x00, 0x01, 0x01, 'a', 0x00}).ModuleEnd().bytes(),
       ReadFault::kShortRecord, 10},
      {"public names record without its segment", Module().Record(0x90, {0x00}).ModuleEnd().bytes(),
       ReadFault::kShortRecord, 10},
      {"data record without its offset", Module().Record(0xA0, {0x01, 0x00}).ModuleEnd().bytes(),
       ReadFault::kShortRecord, 10},
      {"data record of length 0", Concat(header, {0xA0, 0x00, 0x00}), ReadFault::kShortRecord, 10},
      {"iterated content past the record",
       Module().Record(0xA2, {0x01, 0, 0, 3, 0, 1, 0, 1, 0, 0, 0, 0x09, 0xAB}).ModuleEnd().bytes(),
       ReadFault::kShortRecord, 10},
      {"iterated head cut short", Module().Record(0xA2, {0x01, 0, 0, 3, 0}).ModuleEnd().bytes(),
       ReadFault::kShortRecord, 10},
      {"data past offset 65535", Module().EnumeratedData(0xFFFF, {1, 2}).ModuleEnd().bytes(),
       ReadFault::kSegmentTooLarge, 10},
      {"repeats past offset 65535",
       Module().IteratedData(0xF000, 0x1000, {1, 2}).ModuleEnd().bytes(),
       ReadFault::kSegmentTooLarge, 10},
      {"32-bit data record", Module().Record(0xA1, {0x01, 0, 0, 0, 0, 0xC3}).ModuleEnd().bytes(),
       ReadFault::kWideRecord, 10},
      {"32-bit public names", Module().Record(0x91, {0x00, 0x01}).ModuleEnd().bytes(),
       ReadFault::kWideRecord, 10},
  };
  for (const FaultCase& row : cases) {
    const segpeel::ObjectContents contents = segpeel::ReadObjectFile(row.object);
    EXPECT_EQ(contents.fault, row.fault) << row.name;
    EXPECT_EQ(contents.fault_position, row.position) << row.name;
  }
}

// The number is right-aligned in five places after a name column of 33, so even 65535 lines up
// with 8. Longer names are kept whole and push the number to the right.
TEST(SegpeelSymbolLine, NameOffsetAndHexColumns) {
  struct Case {
    segpeel::PublicSymbol symbol;
    std::string line;
  };
  // These two lengths sit on either side of the column's edge: 32 letters leave one blank before
  // the number field, while 33 fill the column and get two blanks.
  const std::string name32(32, 'n');
  const std::string name33(33, 'm');
  const std::vector<Case> cases{
      {{"start", 8}, "start                                8 (0008h)"},
      {{"table", 40}, "table                               40 (0028h)"},
      {{"big", 32767}, "big                              32767 (7FFFh)"},
      {{"top", 65535}, "top                              65535 (FFFFh)"},
      {{name32, 0}, name32 + " " + "    0 (0000h)"},
      {{name33, 8}, name33 + "  " + "    8 (0008h)"},
      {{std::string(40, 'z'), 0x1A2B}, std::string(40, 'z') + "   6699 (1A2Bh)"},
      {{"", 1}, std::string(33, ' ') + "    1 (0001h)"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(segpeel::SymbolLine(row.symbol), row.line) << "name: " << row.symbol.name;
  }
}

// Both builders receive symbols that are already sorted, so the order early, late in the expected
// text comes from SortSymbols, not from them. The command line is filled in by hand, which keeps
// the parser out of this test.
TEST(SegpeelFiles, SourceHeaderAndSymbolList) {
  tools::CommandLine line;
  line.input_file = "demo.obj";
  line.output_file = "demo.BIN";
  line.variable_name = "op$";
  line.line_width = 70;
  std::vector<segpeel::PublicSymbol> symbols{{"late", 40}, {"early", 8}};
  segpeel::SortSymbols(symbols);
  const Bytes segment{0xB8, 0x00, 0x4C, 0xCD, 0x21};

  const std::vector<std::string> expected_source{
      "' Generated by SEGPEEL 1.0",
      "' Original object file: demo.obj",
      "' Public symbols: 2",
      "'",
      "' Name                             Offset",
      "' ----------------------------------------------",
      "' early                                8 (0008h)",
      "' late                                40 (0028h)",
      "",
      "op$ = \"B8004CCD21\"",
  };
  // The five bytes become ten hex digits, and the whole assignment is 18 characters, well inside
  // the width of 70, so a single code line is expected.
  EXPECT_EQ(segpeel::BuildSourceFile(line, symbols, segment), expected_source);

  const std::vector<std::string> expected_bare{"' Generated by SEGPEEL 1.0",
                                               "' Original object file: demo.obj",
                                               "' No public symbols", "", "op$ = \"00\""};
  // Without symbols one sentence replaces both the count and the table, and the empty line before
  // the code remains. Readers of the file can therefore still find the code after the first empty
  // line.
  EXPECT_EQ(segpeel::BuildSourceFile(line, {}, Bytes{0}), expected_bare);

  const std::vector<std::string> expected_list{
      "Generated by SEGPEEL 1.0",
      "Original object file: demo.obj",
      "Ripped binary file: demo.BIN",
      "Public symbols: 2",
      "",
      "Name                             Offset",
      "----------------------------------------------",
      "early                                8 (0008h)",
      "late                                40 (0028h)",
      "",
      "NOTE: Offsets are valid only for the ripped binary",
      "      file, not the original object file!",
  };
  // Unlike the source header, the list names the output file too, because its offsets apply to
  // that file and not to the object file.
  EXPECT_EQ(segpeel::BuildSymbolList(line, symbols), expected_list);
}

}  // namespace
