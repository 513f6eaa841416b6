// The machine takes a step from its decoded window only while the window
// holds the bytes it was decoded from and the program's blocks and copies
// are those it was made in. Whatever changes under a running program (its
// window, its code block, its variables, its record, the command table, a
// key, the program beside it ending), two machines on the same program must
// agree step for step: one that never decodes (every step fetched byte by
// byte, as with the trace painted at every step) and one that decodes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "execute/machine_state.h"
#include "machine_fixture.h"
#include "services/bytes.h"
#include "shell/run_loop.h"

namespace execute_test {
namespace {

// Sums that count up (over 99, and from below 0 through it), meet their type's bound, count
// down, compare, jump, and a string and a constant beside them.
const std::vector<std::string> kCountingProgram = {
    "&set i, 0",     "%set s, 32755", "&set c, 95", "&set d, 3", "$set t, \"a\"",
    "top:",          "&add 1, i",     "%add 1, s",  "&add 1, c", "&sub 1, d",
    "$add \"b\", t", "i<< i, 30",     "jmp top",    "}",         "&add 2, i",
    "end",
};

using Interference = std::function<void(core::System&)>;

core::ProcessRecord& First(core::System& sys) {
  return sys.processes[0];
}

// Operand word 1 of the record the first program fetches next, in its window.
void SetFirstWordInWindow(core::System& sys, std::int16_t word) {
  core::ProcessRecord& record = First(sys);
  const int at = record.BufferLoc;  // the command byte
  if (at < 1 || at + 3 > static_cast<int>(record.buffer.size())) return;
  if (record.buffer[static_cast<std::size_t>(at)] == 0) return;  // no operands
  record.buffer[static_cast<std::size_t>(at + 1)] = static_cast<char>(word & 0xFF);
  record.buffer[static_cast<std::size_t>(at + 2)] = static_cast<char>(word >> 8 & 0xFF);
}

// Renames the slot named from, or the one named to back again: each time
// it is called the slot changes its name.
void RenameCommand(core::System& sys, std::string_view from, std::string_view to) {
  std::int16_t number = ks5x::LookupCommand(sys.commands, from, 0, "00");
  if (number < 0) {
    number = ks5x::LookupCommand(sys.commands, to, 0, "00");
    std::swap(from, to);
  }
  ASSERT_GE(number, 0) << from;
  auto& name = sys.commands[static_cast<std::size_t>(number)].name;
  name.fill(' ');
  std::copy(to.begin(), to.end(), name.begin());
}

struct Interfering {
  std::string what;
  Interference interfere;
};

const std::vector<Interfering> kInterferences = {
    {"nothing", [](core::System&) {}},
    {"the window's next record reads another variable",
     [](core::System& sys) { SetFirstWordInWindow(sys, 2); }},
    {"the window's next record reads the first constant",
     [](core::System& sys) { SetFirstWordInWindow(sys, execute::kLastVariableWord + 1); }},
    {"the code block written under the window",
     [](core::System& sys) {
       const core::ProcessRecord& record = First(sys);
       wrapper::WriteXMem(sys, record.ks5, record.curloc + record.BufferLoc + 1,
                          std::string("\x02\x00", 2));
     }},
    {"the code block written and the window loaded again",
     [](core::System& sys) {
       core::ProcessRecord& record = First(sys);
       wrapper::WriteXMem(sys, record.ks5, record.curloc + record.BufferLoc + 1,
                          std::string("\x01\x00", 2));
       execute::LoadCodeWindow(sys, record, record.curloc);
     }},
    {"the first constant rewritten in the pool",
     [](core::System& sys) {
       const core::ProcessRecord& record = First(sys);
       wrapper::WriteXMem(sys, record.ks5, record.lenght,
                          std::string("\x02\x00"
                                      "77",
                                      4));
     }},
    {"a variable written in its block from outside the machine",
     [](core::System& sys) {
       wrapper::WriteXMem(sys, First(sys).var, 0,
                          std::string("\x02\x00"
                                      "28",
                                      4));
     }},
    {"a variable given a text that is no number",
     [](core::System& sys) { execute::SetVariable(sys, 0, 1, "9x"); }},
    {"a variable given a number text with a leading zero",
     [](core::System& sys) { execute::SetVariable(sys, 2, 1, "0998"); }},
    {"the code section cut before the next record's operands",
     [](core::System& sys) {
       core::ProcessRecord& record = First(sys);
       record.lenght = record.curloc + record.BufferLoc;
     }},
    {"the record sent back to the loop's first record",
     [](core::System& sys) {
       // The records before the loop: five sets of two words and a string's.
       First(sys).BufferLoc = 1 + 5 * 6 + 6;
     }},
    {"the variable block exchanged for an empty one",
     [](core::System& sys) {
       core::ProcessRecord& record = First(sys);
       const std::int16_t fresh =
           wrapper::AllocXMem(sys, record.numvars * execute::kVariableSlotSize);
       ASSERT_GE(fresh, 0);
       record.var = fresh;
     }},
    {"the variable block's handle made the code block's, so stores write into the code",
     [](core::System& sys) { First(sys).var = First(sys).ks5; }},
    {"the command slot of &add renamed &sub and back",
     [](core::System& sys) { RenameCommand(sys, "&add", "&sub"); }},
    {"the command slot of jmp renamed noop and back",
     [](core::System& sys) { RenameCommand(sys, "jmp", "noop"); }},
    {"a key queued", [](core::System& sys) { shell::QueueKey(sys, "k"); }},
    {"the first program ended, the second moved into its place",
     [](core::System& sys) { execute::CallEndKS(sys, 1); }},
};

// A machine on its own installation, blocks in kit memory, with the program
// loaded twice, side by side.
struct Machine {
  scripted::Session session;
  core::System sys{session.host};

  explicit Machine(const std::string& program) {
    for (const char* folder : {"ARR", "HLVFS", "TEMP"}) sys.files().MakeFolder(folder);
    EXPECT_EQ(wrapper::StartXMemKit(sys), 0);
    sys.state.PMode = 1;
    for (const char* dir : {"Halvo", "Halvo/system", "Halvo/temp"}) hlvfs::MakeDir(sys, dir);
    ks5x::LoadCommandTable(sys.commands);
    test_support::WriteVFile(sys, "prog.ks5", program);
    const std::string id = hlvfs::HexId(hlvfs::FindEntry(sys, "prog.ks5", hlvfs::kFileKind));
    execute::LoadProgram(sys, id);
    execute::LoadProgram(sys, id);
  }
};

// A slot's length field and text as the block holds them, read past any copy
// the machine keeps.
std::string SlotBytes(core::System& sys, const core::ProcessRecord& record, std::int16_t word) {
  const std::int32_t at = word * execute::kVariableSlotSize;
  const std::string length = wrapper::ReadXMem(sys, record.var, at, 2);
  const auto count = static_cast<std::int16_t>(services::le::U16At(length, 0));
  return length + wrapper::ReadXMem(sys, record.var, at + 2, count);
}

class DecodedSteps : public MachineFixture {};

constexpr int kPasses = 400;

TEST_F(DecodedSteps, AgreeWithStepsFetchedByteByByteWhateverChangesUnderThem) {
  CompileProgram("prog", kCountingProgram);
  const std::string program = ProgramBytes("prog.ks5");
  ASSERT_FALSE(program.empty());

  for (const Interfering& c : kInterferences) {
    for (const int every : {5, 17}) {
      SCOPED_TRACE(c.what + ", every " + std::to_string(every) + " passes");
      Machine plain(program);
      Machine decoded(program);
      ASSERT_EQ(plain.sys.state.nThreads, 2);
      ASSERT_EQ(decoded.sys.state.nThreads, 2);
      // Some interferences make the loop endless: the passes are bounded.
      for (int pass = 1; plain.sys.state.nThreads > 0 && pass <= kPasses; ++pass) {
        if (pass % every == 0) {
          c.interfere(plain.sys);
          c.interfere(decoded.sys);
        }
        // One step of every program, as the run loop takes them.
        for (int p = 1; p <= plain.sys.state.nThreads; ++p) {
          execute::RunKSCMD(plain.sys, p, execute::TracePainting::kEveryStep);
        }
        for (int p = 1; p <= decoded.sys.state.nThreads; ++p) execute::RunStep(decoded.sys, p);

        ASSERT_EQ(plain.sys.state.nThreads, decoded.sys.state.nThreads) << "pass " << pass;
        EXPECT_EQ(plain.sys.state.ErrorContext, decoded.sys.state.ErrorContext);
        EXPECT_EQ(plain.sys.state.ActivityMarker, decoded.sys.state.ActivityMarker);
        for (int p = 0; p < plain.sys.state.nThreads; ++p) {
          const auto& a = plain.sys.processes[static_cast<std::size_t>(p)];
          const auto& b = decoded.sys.processes[static_cast<std::size_t>(p)];
          ASSERT_EQ(a, b) << "record " << p << " after pass " << pass;
          for (std::int16_t word = 0; word < a.numvars; ++word) {
            ASSERT_EQ(SlotBytes(plain.sys, a, word), SlotBytes(decoded.sys, b, word))
                << "slot " << word << " of record " << p << " after pass " << pass;
            ASSERT_EQ(execute::GetValue(plain.sys, word, p + 1),
                      execute::GetValue(decoded.sys, word, p + 1))
                << "variable " << word << " of record " << p << " after pass " << pass;
          }
        }
        ASSERT_EQ(plain.session.ScreenText(), decoded.session.ScreenText()) << "pass " << pass;
      }
      // The steps were taken from the decoded window.
      ASSERT_TRUE(decoded.sys.machine);
      EXPECT_TRUE(static_cast<execute::MachineState&>(*decoded.sys.machine).windows[0]);
    }
  }
}

}  // namespace
}  // namespace execute_test
