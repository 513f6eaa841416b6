// SEGPEEL against a real assembler: each source is assembled by NASM both
// into an object file and into a flat binary; the segment SEGPEEL rips from
// the object must be the flat binary byte for byte, and its symbol list must
// name every global at the offset NASM's map gives it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool_test_support.h"

namespace {

using tool_test::ProgramRun;
using tool_test::RunProgram;

// Both output formats from one source: the object gets the segment and the
// globals, the flat binary a map of its symbols.
std::string Source(const std::string& globals, const std::string& body) {
  // The body stands outside the condition, so both formats assemble the same instructions.
  // Globals() finds the names by the text "global " and the end of that line, so the list must
  // stay on one line.
  return "%ifidn __OUTPUT_FORMAT__, obj\n"
         "segment code\n"
         "global " +
         globals +
         "\n"
         "%else\n"
         "[map symbols flat.map]\n"
         "%endif\n" +
         body;
}

// Each item is two bytes, so item7 lies at 2 + 7 * 2 = 16. The opening short jump must clear all
// the items: 50 of them are 100 bytes, within its reach of 127, but 64 would be 128 and no longer
// assemble.
std::string ManyPublics() {
  // More globals than NASM puts into one public names record.
  std::string globals = "entry";
  std::string body = "entry: jmp short over\n";
  for (int i = 0; i < 50; ++i) {
    globals += ", item" + std::to_string(i);
    body += "item" + std::to_string(i) + ": db " + std::to_string(i) + ", 0x" +
            std::to_string(10 + i % 80) + "\n";
  }
  body += "over: mov bx, item7\n  call near item3\n  mov ax, 0x4C00\n  int 0x21\n";
  return Source(globals, body);
}

// The reserved space separates the stored bytes: second falls at 3 + 100 = 103 and third at 103 +
// 4 + 600 = 707. The flat binary holds zeros there, so the ripped segment must hold them too.
// Ending on a stored byte makes the total 708 bytes.
std::string Gaps() {
  return Source("first, second, third",
                "first: mov ax, 0x1234\n"
                "  resb 100\n"
                "second: db 'gap', 0\n"
                "  resw 300\n"
                "third: ret\n");
}

// An object data record carries at most 1024 bytes of data, so these 3000 need several. The term i
// / 256 matters: i * 7 alone repeats every 256 bytes, and a block put 1024 bytes off would look
// right. With it, byte 0 is 0 and byte 256 is 1.
std::string SeveralDataRecords() {
  return Source("table, after",
                "table:\n"
                "%assign i 0\n"
                "%rep 3000\n"
                "  db (i * 7 + i / 256) & 0xFF\n"
                "%assign i i + 1\n"
                "%endrep\n"
                "after: dw 0xBEEF\n");
}

// The symbol high lies at 1 + 20000 + 1 + 25000 = 45002, which read as a signed 16-bit number
// would be -20534, giving a wrong offset and a wrong place in the sorted list.
std::string BeyondSignedOffsets() {
  return Source("low, middle, high",
                "low: nop\n"
                "  times 20000 db 0x11\n"
                "middle: db 0x22\n"
                "  times 25000 db 0x33\n"
                "high: dw 0xCAFE\n"
                "  times 500 db 0x44\n");
}

struct Case {
  const char* name;
  std::string source;
};

// The names after "global " in a source.
std::vector<std::string> Globals(const std::string& source) {
  // The 7 is the length of "global ", so start is the first letter of the first name.
  const std::size_t start = source.find("global ") + 7;
  std::istringstream in(source.substr(start, source.find('\n', start) - start));
  std::vector<std::string> names;
  std::string name;
  while (std::getline(in, name, ',')) {
    // Splitting at commas leaves the blank after each comma on the next name, and with it the
    // lookup in the map would fail.
    name.erase(0, name.find_first_not_of(' '));
    names.push_back(name);
  }
  return names;
}

std::vector<Case> Sources() {
  return {{"many publics", ManyPublics()},
          {"gaps", Gaps()},
          {"several data records", SeveralDataRecords()},
          {"offsets above 32767", BeyondSignedOffsets()}};
}

// name -> offset from NASM's symbol map of the flat binary.
std::map<std::string, unsigned> MapSymbols(const std::string& map_text) {
  std::map<std::string, unsigned> symbols;
  std::istringstream in(map_text);
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    // Lines before this column heading are not symbols. A further heading, if one comes, is
    // stepped over in the same way.
    if (line.rfind("Real", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    std::istringstream fields(line);
    std::string real, virt, name;
    // Blank lines and others with fewer than three fields are passed over.
    if (!(fields >> real >> virt >> name)) continue;
    // The map writes offsets in hexadecimal without a prefix, so the base has to be given: AFCA is
    // 45002.
    symbols[name] = static_cast<unsigned>(std::stoul(real, nullptr, 16));
  }
  return symbols;
}

// The decimal and the hexadecimal column are kept apart so that the test can check each against
// the map, instead of trusting one to match the other.
struct ListedSymbol {
  std::string name;
  unsigned offset;
  unsigned hex;
};

// The symbol lines of a symbol list file, between the rule and the empty line.
std::vector<ListedSymbol> ListedSymbols(const std::string& list_text) {
  std::vector<ListedSymbol> symbols;
  bool in_table = false;
  for (const std::string& line : tool_test::SplitCrLf(list_text)) {
    if (line.rfind("-----", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    // The note after the table must not be read as symbols, so the empty line ends the loop.
    if (line.empty()) break;
    // name, blanks, decimal offset, " (XXXXh)"
    const std::size_t open = line.rfind(" (");
    // Searching from the right finds the number whatever the length of the name: in "early   8
    // (0008h)" the last blank before " (" comes just before the 8. What lies to the left is the
    // name and its padding, which is then cut off.
    const std::size_t number_start = line.find_last_of(' ', open - 1) + 1;
    std::string name = line.substr(0, number_start);
    name.erase(name.find_last_not_of(' ') + 1);
    symbols.push_back({name, static_cast<unsigned>(std::stoul(line.substr(number_start, open))),
                       static_cast<unsigned>(std::stoul(line.substr(open + 2, 4), nullptr, 16))});
  }
  return symbols;
}

// Returns the result instead of stopping the test, so a source that does not assemble costs only
// its own row. The option -w-zeroing silences the warning about reserved space written as zeros,
// which Gaps() causes on purpose in the flat format.
bool Assemble(const tool_test::TempFolder& folder, const std::string& format,
              const std::string& output) {
  const ProgramRun run = RunProgram(
      NASM_PROGRAM, {"-f", format, "-w-zeroing", "code.asm", "-o", output}, folder.path());
  EXPECT_EQ(run.status, 0) << "nasm -f " << format << ": " << run.screen;
  return run.status == 0;
}

class SegpeelWithNasm : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without NASM gets
    // this one message and not a failure for each source.
    if (std::string(NASM_PROGRAM).find("NOTFOUND") != std::string::npos ||
        std::string(NASM_PROGRAM).empty()) {
      FAIL() << "NASM is needed for these tests (scripts/install-deps installs it)";
    }
  }
};

// The expected offsets come from NASM's map and the expected bytes from its flat binary, so no
// layout is written down here. The map exists only after the "bin" run, which must therefore come
// before it is read.
TEST_F(SegpeelWithNasm, RawOutputEqualsTheFlatBinary) {
  for (const Case& row : Sources()) {
    SCOPED_TRACE(row.name);
    tool_test::TempFolder folder;
    tool_test::WriteFile(folder.File("code.asm"), row.source);
    if (!Assemble(folder, "obj", "code.obj") || !Assemble(folder, "bin", "flat.bin")) continue;
    const std::vector<std::uint8_t> flat = tool_test::ReadBytes(folder.File("flat.bin"));
    // The map lists local labels too; only the globals are public.
    const std::map<std::string, unsigned> mapped =
        MapSymbols(tool_test::ReadFile(folder.File("flat.map")));
    std::map<std::string, unsigned> expected;
    for (const std::string& name : Globals(row.source)) {
      // Checked before at(), which would throw on an absent name. ASSERT leaves the whole test,
      // not just this source.
      ASSERT_EQ(mapped.count(name), 1u) << name << " missing from NASM's map";
      expected[name] = mapped.at(name);
    }

    const ProgramRun run = RunProgram(SEGPEEL_PROGRAM, {"/bin", "code.obj"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find("Segment length: " + std::to_string(flat.size()) + " bytes\n"),
              std::string::npos)
        << run.screen;
    EXPECT_EQ(tool_test::ReadBytes(folder.File("code.BIN")), flat);

    const std::vector<ListedSymbol> listed =
        ListedSymbols(tool_test::ReadFile(folder.File("code.TXT")));
    ASSERT_EQ(listed.size(), expected.size());
    unsigned previous = 0;
    for (const ListedSymbol& symbol : listed) {
      ASSERT_EQ(expected.count(symbol.name), 1u) << "unknown symbol " << symbol.name;
      EXPECT_EQ(symbol.offset, expected.at(symbol.name)) << symbol.name;
      EXPECT_EQ(symbol.hex, expected.at(symbol.name)) << symbol.name;
      // Equal neighbours are allowed, since two labels may share an offset.
      EXPECT_GE(symbol.offset, previous) << "not in offset order at " << symbol.name;
      previous = symbol.offset;
    }
  }
}

// Takes the other output path: the generated source is decoded back to bytes and compared with the
// flat binary. The width of 80 is a limit for the whole line, including the variable name and
// quotes.
TEST_F(SegpeelWithNasm, SourceOutputRebuildsTheFlatBinary) {
  for (const Case& row : Sources()) {
    SCOPED_TRACE(row.name);
    tool_test::TempFolder folder;
    tool_test::WriteFile(folder.File("code.asm"), row.source);
    if (!Assemble(folder, "obj", "code.obj") || !Assemble(folder, "bin", "flat.bin")) continue;
    const std::vector<std::uint8_t> flat = tool_test::ReadBytes(folder.File("flat.bin"));

    const ProgramRun run =
        RunProgram(SEGPEEL_PROGRAM, {"/var:Code$", "/width:80", "code.obj"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.screen;
    const std::vector<std::string> lines =
        tool_test::SplitCrLf(tool_test::ReadFile(folder.File("code.BAS")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "' Generated by SEGPEEL 1.0");
    EXPECT_EQ(lines[1], "' Original object file: code.obj");
    std::vector<std::string> code_lines;
    bool past_header = false;
    for (const std::string& line : lines) {
      // Tested before the empty line sets the flag, so the separator itself is not taken for a
      // code line. Header lines are exempt from the width check.
      if (past_header) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.rfind("Code$ = ", 0), 0u) << line;
        code_lines.push_back(line);
      }
      if (line.empty()) past_header = true;
    }
    EXPECT_EQ(tool_test::DecodeSourceLines(code_lines), flat);
  }
}

}  // namespace
