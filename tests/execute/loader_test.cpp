// The program loader: what a load leaves behind, and the files and states it
// refuses without a word.

#include "execute/loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "display/screen_modes.h"
#include "ks5x/packed_stream.h"
#include "ks5x/program_format.h"
#include "machine_fixture.h"
#include "support/file_size_limit.h"

namespace execute_test {
namespace {

// Helpers for storing altered program images, loading them and counting what is left. A refused
// load gives no message, so the tests judge it by the thread count, the block table and the files
// in TEMP.
class Loader : public MachineFixture {
 protected:
  // The host files in TEMP that a load makes: swap files and its two work
  // files (the compiler's pass files stay there too).
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(session.root / "TEMP")) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".SWP") || name.ends_with(".KS5") || name == "DEC.HHD") {
        names.push_back(name);
      }
    }
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Counts blocks of both kinds, swap files and extended memory, since both are entered in the
  // same table.
  int BlocksInUse() const {
    return static_cast<int>(std::count_if(sys.xmem.table.begin(), sys.xmem.table.end(),
                                          [](const auto& r) { return r.used != 0; }));
  }

  // Loads the bytes stored as a file of their own; true when a program was
  // registered.
  bool Loads(const std::string& bytes, const std::string& name = "mutant") {
    WriteVFile(name, bytes);
    // The count is compared with its value before the load, so this also works while earlier
    // programs are still running.
    const std::int16_t before = sys.state.nThreads;
    Load(name);
    return sys.state.nThreads == before + 1;
  }

  // Overwrites two bytes in place, low byte first; -1 becomes FF FF.
  static void Put16(std::string& bytes, std::size_t at, std::int16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  }
  // Takes the bytes by value and returns the altered copy, so the caller's image stays intact for
  // the next case. The value goes in low byte first: 1 << 30 becomes 00 00 00 40.
  static std::string With32(std::string bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i) & 0xFF);
    }
    return bytes;
  }
};

// Header fields no real program has: the loader refuses them before it
// reads the body or makes anything, and keeps what it makes within what an
// operand can reach.
TEST_F(Loader, RefusesHeadersNoRealProgramHas) {
  // Without the kit a request for extra memory is refused anyway, so the negative request would
  // prove nothing.
  StartKit();
  CompileProgram("prog", {"%set a, 10", "dsp a", "end"});
  const std::string good = ProgramBytes("prog.ks5");
  const ks5x::ProgramHeader header = *ks5x::DecodeProgramHeader(good);
  // Byte offsets of three 32-bit header fields; the last one ends at byte 36, where the packed
  // body begins.
  constexpr std::size_t kCodeLength = 10, kBodyLength = 16, kExtraMemory = 32;
  struct Case {
    std::string what;
    std::string bytes;
    bool loads;
  };
  // The code length is tried on both sides of its limit: equal to the body length it loads, one
  // more and it is refused.
  const std::vector<Case> cases = {
      {"a negative code length", With32(good, kCodeLength, -1), false},
      {"a code length beyond the body", With32(good, kCodeLength, header.body_length + 1), false},
      {"a body of 1 GiB claimed by a small file", With32(good, kBodyLength, 1 << 30), false},
      {"a negative extra-memory request", With32(good, kExtraMemory, -1), false},
      {"a code section as long as the body", With32(good, kCodeLength, header.body_length), true},
  };
  // The file name comes from the position of c in the vector, so c must stay a reference; the
  // address of a copy would give a meaningless index.
  for (const Case& c : cases) {
    const int blocks_before = BlocksInUse();
    EXPECT_EQ(Loads(c.bytes, "f" + std::to_string(&c - cases.data())), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(BlocksInUse(), blocks_before) << c.what << ": no block stays allocated";
      EXPECT_EQ(TempFiles().size(), 0u) << c.what;
    }
  }
}

// Operand 8193 is already the first constant, so variables can only be 0 to 8192, which makes 8193
// slots. A count of 8194 or 32767 gets a block of that size too, and a negative count gets an
// empty one.
TEST_F(Loader, MakesOnlyTheVariableSlotsAnOperandCanReach) {
  StartKit();
  struct Case {
    std::int16_t var_count;
    std::int32_t block_size;
  };
  const std::vector<Case> cases = {
      {4, 4 * execute::kVariableSlotSize},
      {8193, 8193 * execute::kVariableSlotSize},
      {8194, 8193 * execute::kVariableSlotSize},
      {32767, 8193 * execute::kVariableSlotSize},
      {-5, 0},
  };
  for (const Case& c : cases) {
    WriteProgram("many", std::string("\x3F\x00", 2), "", c.var_count);
    Load("many");
    ASSERT_EQ(sys.state.nThreads, 1) << c.var_count;
    const auto& record = sys.processes[0];
    EXPECT_EQ(record.numvars, c.var_count) << "the record keeps the header's count";
    EXPECT_EQ(sys.xmem.table[static_cast<std::size_t>(record.var)].size, c.block_size)
        << c.var_count;
    // Ends the program so that the next case is again the single thread, in record 0.
    execute::CallEndKS(sys, 1);
  }
}

TEST_F(Loader, ADiskThatCannotTakeASwapFileRefusesTheLoad) {
  // Without the kit every block is a swap file; 200 variables need 1.6 MB.
  WriteProgram("many", std::string("\x3F\x00", 2), "", 200);
  // 200 slots of 8194 bytes make 1,638,800 bytes, far over the limit of 100,000. The code block is
  // made before the variables and is small enough to fit, so the load has to undo work already
  // done. The status tells what went wrong: 1 for a registered program, 2 for a block still in
  // use, 3 for a file left in TEMP.
  const int status = test_support::RunWithFileSizeLimit(100'000, [&] {
    Load("many");
    if (sys.state.nThreads != 0) return 1;
    if (BlocksInUse() != 0) return 2;
    if (!TempFiles().empty()) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0) << "125: the load ended in the crash screen";
  // The same file loads without the limit, so the refusal above was due to the disk and not to the
  // program.
  Load("many");
  EXPECT_EQ(sys.state.nThreads, 1) << "with room on the disk the program loads";
}

TEST_F(Loader, FillsTheNextRecordFromTheHeaderAndTheBody) {
  CompileProgram("prog", {"%set a, 10", "%set b, \"text\"", "loc1:", "end"});
  const std::string file = ProgramBytes("prog.ks5");
  const ks5x::ProgramHeader header = *ks5x::DecodeProgramHeader(file);
  // Unpacks the body separately from the loader, to have something to compare the code block and
  // the window with.
  const std::string body = ks5x::LzwUnpack(file.substr(ks5x::kProgramHeaderSize));
  const std::int32_t id = hlvfs::FindEntry(sys, "prog.ks5", hlvfs::kFileKind);
  // Calls the loader directly with the file's hex id, because the record's origin must hold that
  // same id.
  execute::LoadProgram(sys, hlvfs::HexId(id));
  ASSERT_EQ(sys.state.nThreads, 1);

  const core::ProcessRecord& r = sys.processes[0];
  EXPECT_EQ(std::string(r.origin.begin(), r.origin.end()), hlvfs::HexId(id));
  EXPECT_EQ(r.ks5, 0);  // the first free handles, in this order
  EXPECT_EQ(r.var, 1);
  EXPECT_EQ(r.jmp, 2);
  EXPECT_EQ(sys.xmem.table[0].size, header.body_length);
  // Two variables with one slot each: two bytes for the length and 8192 for the text.
  EXPECT_EQ(sys.xmem.table[1].size, 2 * 8194);
  // Four bytes for each of the two jump entries.
  EXPECT_EQ(sys.xmem.table[2].size, 2 * 4);
  EXPECT_EQ(wrapper::ReadXMem(sys, r.ks5, 0, static_cast<std::int16_t>(body.size())), body);
  EXPECT_EQ(r.curloc, 0);
  EXPECT_EQ(r.parent, -32768);
  EXPECT_EQ(r.lenght, header.code_length);
  EXPECT_EQ(r.jumpoffs, header.body_length);
  EXPECT_EQ(r.numvars, 2);
  EXPECT_EQ(r.numjmps, 2);
  EXPECT_EQ(r.gfxpage1, -2);
  EXPECT_EQ(r.gfxpage2, -2);
  EXPECT_EQ(r.gfxpage3, -2);
  // -2 means that no block was taken; real handles start at 0.
  EXPECT_EQ(r.DummyMem, -2);
  EXPECT_EQ(r.xRes, 0);
  EXPECT_EQ(r.cBPP, 0);
  EXPECT_EQ(r.GotKey, 0);
  EXPECT_EQ(r.KeyboardOn, 0);
  EXPECT_EQ(r.CommandLine, -2);
  // The load already fills the first 512-byte window. These two checks need a body of at most 512
  // bytes, or the range and the padding length would be wrong.
  EXPECT_EQ(std::string(r.buffer.begin(), r.buffer.begin() + body.size()), body);
  EXPECT_EQ(std::string(r.buffer.begin() + body.size(), r.buffer.end()),
            std::string(512 - body.size(), '\0'));
  // BufferLoc counts from 1, so code offset 0 is curloc 0 with BufferLoc 1.
  EXPECT_EQ(r.BufferLoc, 1);
  EXPECT_EQ(Variable(0), "") << "a variable never set";
  EXPECT_EQ(Variable(1), "");
  // Without the kit the three blocks are swap files; the work files are gone.
  EXPECT_EQ(TempFiles().size(), 3u);
  for (const auto& name : TempFiles()) EXPECT_TRUE(name.ends_with(".SWP")) << name;
}

TEST_F(Loader, RefusesFilesThatAreNoProgramForThisSystem) {
  CompileProgram("prog", {"%set a, 10", "dsp a", "end"});
  const std::string good = ProgramBytes("prog.ks5");
  struct Case {
    std::string what;
    std::string bytes;
    bool loads;
  };
  // Replaces as many bytes as the patch holds, so the file keeps its length and later fields stay
  // in place. A patch with a zero byte needs an explicit length, or it would end at the zero.
  const auto with = [&](std::size_t at, std::string_view patch) {
    std::string bytes = good;
    bytes.replace(at, patch.size(), patch);
    return bytes;
  };
  std::string longer_body = good;
  // Changes just the low half of the 32-bit body length, which is enough for a program this small.
  // The stream then unpacks to one byte less than the header claims.
  Put16(longer_body, 16,
        static_cast<std::int16_t>(ks5x::DecodeProgramHeader(good)->body_length + 1));
  std::string negative_body = good;
  Put16(negative_body, 16, -1);
  // Sets the upper two bytes as well, so that the whole 32-bit field reads -1.
  negative_body[18] = negative_body[19] = '\xFF';
  const std::vector<Case> cases = {
      {"the program as compiled", good, true},
      {"wrong magic", with(0, "KT"), false},
      {"magic in small letters", with(0, "ks"), false},
      {"a newer version", with(2, "52"), false},
      {"an older version", with(2, "50"), true},
      {"version 5 and a zero byte", with(2, std::string("5\0", 2)), true},
      {"a version above every digit", with(2, "A1"), false},
      {"wrong signature", with(4, std::string("\x23\x04", 2)), false},
      {"signature letters", with(6, "JQ"), false},
      {"a header alone", good.substr(0, 36), false},
      {"shorter than a header", good.substr(0, 10), false},
      {"an empty file", "", false},
      {"the packed body cut short", good.substr(0, 36 + (good.size() - 36) / 2), false},
      // The last bytes hold only the end code and its padding: the body is whole.
      {"the end code missing", good.substr(0, good.size() - 2), true},
      {"a body length the stream does not reach", longer_body, false},
      {"a negative body length", negative_body, false},
      {"garbage after the header", good.substr(0, 36) + std::string(40, '\xFF'), false},
  };
  // Programs that load are not ended, so blocks and swap files add up from case to case. Each
  // running program holds three files: at version "A1" three programs are running, and a clean
  // refusal leaves 9.
  for (const Case& c : cases) {
    const int blocks_before = BlocksInUse();
    EXPECT_EQ(Loads(c.bytes, "f" + std::to_string(&c - cases.data())), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(BlocksInUse(), blocks_before) << c.what << ": no block stays allocated";
      EXPECT_EQ(TempFiles().size(), static_cast<std::size_t>(3 * sys.state.nThreads)) << c.what;
    }
  }
}

// A requirement is a minimum that the current mode must reach. Text mode offers 80 by 25
// characters, colours up to 31 and no pixels; mode 13 offers 320 by 200 pixels, 40 by 25
// characters and colours up to 255, so "Colors 256" fails in both.
TEST_F(Loader, DisplayRequirementsAreMetByTheCurrentMode) {
  struct Case {
    std::string requirement;
    bool in_text_mode;
    bool in_mode_13;
  };
  const std::vector<Case> cases = {
      {"xRes 320", false, true},    {"xRes 321", false, false},  {"yRes 200", false, true},
      {"Colors 31", true, true},    {"Colors 255", false, true}, {"Colors 256", false, false},
      {"TXTxRes 80", true, false},  {"TXTxRes 40", true, true},  {"TXTyRes 25", true, true},
      {"TXTyRes 26", false, false}, {"xRes 0", true, true},
  };
  for (const Case& c : cases) {
    CompileProgram("prog", {c.requirement, "end"});
    // The mode is set after compiling and right before the load, since the loader checks the mode
    // in force at that moment.
    display::SetScreenMode(sys, "QB0", 0);
    EXPECT_EQ(Loads(ProgramBytes("prog.ks5"), "t"), c.in_text_mode) << c.requirement;
    display::SetScreenMode(sys, "QB13", 0);
    EXPECT_EQ(Loads(ProgramBytes("prog.ks5"), "g"), c.in_mode_13) << c.requirement;
    while (sys.state.nThreads > 0) execute::CallEndKS(sys, 1);
    // The names t and g are used again in the next case, so the old files have to go first.
    hlvfs::RemoveFiles(sys, "t");
    hlvfs::RemoveFiles(sys, "g");
  }
}

TEST_F(Loader, ExtraMemoryNeedsTheKitAndAReserve) {
  CompileProgram("small", {"xMem 1000", "end"});
  EXPECT_FALSE(Loads(ProgramBytes("small.ks5"))) << "no extra memory without the kit";
  CompileProgram("none", {"xMem 0", "end"});
  EXPECT_TRUE(Loads(ProgramBytes("none.ks5"), "none2")) << "asking for none needs no kit";
  EXPECT_EQ(sys.processes[0].DummyMem, -2);

  StartKit();
  // Measured before any program takes extended memory; the one already running has its blocks in
  // swap files.
  const std::int32_t largest = wrapper::LargestFreeXMem(sys);
  // A request must leave 1024 bytes of the largest free block. With 10,000 bytes free, 8,976 would
  // load and 8,977 would not.
  CompileProgram("exact", {"xMem " + std::to_string(largest - 1024), "end"});
  CompileProgram("over", {"xMem " + std::to_string(largest - 1023), "end"});
  EXPECT_FALSE(Loads(ProgramBytes("over.ks5"), "over2"));
  EXPECT_TRUE(Loads(ProgramBytes("small.ks5"), "small2"));
  // The program that asked for no memory is still running as record 0, so this one is record 1.
  const core::ProcessRecord& r = sys.processes[1];
  ASSERT_GE(r.DummyMem, 0);
  EXPECT_EQ(sys.xmem.table[static_cast<std::size_t>(r.DummyMem)].size, 1000);
  // Blocks take the first free handle, so a lower handle here means an earlier allocation.
  EXPECT_LT(r.DummyMem, r.ks5) << "the extra memory is allocated first";
  // Programs are numbered from 1, so 2 ends record 1. Its memory must be free again before the
  // exact request, which was worked out from the earlier free size.
  execute::CallEndKS(sys, 2);
  EXPECT_TRUE(Loads(ProgramBytes("exact.ks5"), "exact2"));
}

TEST_F(Loader, AFullTableTakesNoMoreProgramsAndNeitherDoesAMissingFile) {
  CompileProgram("prog", {"end"});
  // The count alone is raised, with no programs behind it, so it is set back by hand before the
  // next load.
  sys.state.nThreads = 65;
  EXPECT_FALSE(Loads(ProgramBytes("prog.ks5")));
  EXPECT_EQ(sys.state.nThreads, 65);
  EXPECT_EQ(BlocksInUse(), 0);
  sys.state.nThreads = 0;
  execute::LoadProgram(sys, "0BADF00D");
  EXPECT_EQ(sys.state.nThreads, 0);
  // Looks at the host directory itself, because opening a file for writing could create it without
  // any thread being registered.
  EXPECT_FALSE(HostExistsUpper("HLVFS/0BADF00D.HFF")) << "a missing file is not made";
}

TEST_F(Loader, WithTheKitTheBlocksAreExtendedMemory) {
  StartKit();
  CompileProgram("prog", {"%set a, 1", "end"});
  Load("prog.ks5");
  ASSERT_EQ(sys.state.nThreads, 1);
  EXPECT_EQ(sys.xmem.table[0].kind, core::kKitMemory);
  // Covers the work files too: the load must have removed them by the time it returns.
  EXPECT_TRUE(TempFiles().empty());
  execute::CallEndKS(sys, 1);
  // Ending the program has to give back its code, variable and jump blocks.
  EXPECT_EQ(BlocksInUse(), 0);
}

}  // namespace
}  // namespace execute_test
