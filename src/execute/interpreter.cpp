// The dispatch of one command, jumps and the block-opening comparisons.

#include "execute/interpreter.h"

#include <array>

#include "core/system.h"
#include "execute/commands.h"
#include "execute/machine_state.h"
#include "execute/values.h"

namespace execute {

namespace {

// --- jumps and comparisons ----------------------------------------------------------

// jmp T: continue at code offset T.
void Jump(const Step& step) {
  if (const auto target = step.Target(1)) step.JumpTo(*target);
}

// A comparison A, B, T enters its block (the next record) when its condition
// holds, else continues at T, the first record after the block.
template <Condition kCondition>
void OpenBlock(const Step& step) {
  const CachedValue* a = step.Copied(1);
  const CachedValue* b = step.Copied(2);
  const int order = a && b ? Compare(*a, *b) : Compare(step.Operand(1), step.Operand(2));
  if (Holds(kCondition, order)) return;
  if (const auto target = step.Target(3)) step.JumpTo(*target);
}

struct NamedCommand {
  std::string_view name;
  CommandHandler run;
};

// The comparisons, by the condition that enters the block.
constexpr std::array<NamedCommand, 6> kComparisons = {{
    {"i>>", &OpenBlock<Condition::kAbove>},    // enter when a > b
    {"i<<", &OpenBlock<Condition::kBelow>},    // enter when a < b
    {"i=>", &OpenBlock<Condition::kAtLeast>},  // enter when a >= b
    {"i=<", &OpenBlock<Condition::kAtMost>},   // enter when a <= b
    {"i==", &OpenBlock<Condition::kEqual>},    // enter when a = b
    {"i!=", &OpenBlock<Condition::kUnequal>},  // enter when a <> b
}};

// The conditions of kComparisons, row by row.
constexpr std::array<Condition, 6> kConditions = {
    Condition::kAbove,  Condition::kBelow, Condition::kAtLeast,
    Condition::kAtMost, Condition::kEqual, Condition::kUnequal,
};

// The commands known by their whole name, after the groups that go by their
// first character. The command table also names "fgc", "bgc", "ret", "clear",
// "noop", "rjmp" and "jret": they are not here, so they do nothing.
constexpr std::array<NamedCommand, 13> kNamedCommands = {{
    {"cls", &ClearScreen},    // clear the text screen
    {"dsp", &Display},        // dsp [A]: write a at the cursor, escapes processed
    {"shw", &Show},           // shw [A]: write a as it is and end the line
    {"key", &ReadKey},        // key A: A <- the oldest waiting key
    {"asc", &CharacterCode},  // asc A: A <- the code of a's first byte
    {"chr", &CodeCharacter},  // chr A: A <- the byte whose code is a
    {"rnd", &RandomValue},    // rnd A, B: A <- b times the next random number
    {"lct", &LocateCursor},   // lct A, B: cursor to row a, column b
    {"line", &Line},          // line X1, Y1, X2, Y2, C [, S]: line, box or filled box
    {"circ", &Circle},        // circ X, Y, R, C: circle
    {"pset", &PointSet},      // pset X, Y, C: one point
    {"res", &SetResolution},  // res A: switch to the screen mode a names
    {"jmp", &Jump},           // jmp T: continue at T
}};

CommandHandler Find(std::span<const NamedCommand> table, std::string_view name) {
  for (const NamedCommand& command : table) {
    if (command.name == name) return command.run;
  }
  return nullptr;
}

// The entry's name without its padding blanks.
std::string_view NameOf(const core::CommandEntry& entry) {
  std::string_view name(entry.name.data(), entry.name.size());
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The handler a command name stands for, in the order the machine has always
// tried them; null for a name that does nothing.
CommandHandler ResolveCommand(std::string_view name) {
  if (name.empty()) return nullptr;
  if (name == "f++") return &IncrementValue;  // f++ A: A <- a + 1
  if (name == "f--") return &DecrementValue;  // f-- A: A <- a - 1
  switch (name.front()) {
    case '%':  // 16-bit integers
    case '&':  // 32-bit integers
    case '!':  // single precision
    case '#':  // double precision
      return ResolveTypedCommand(name);
    case '$':  // strings
      return ResolveStringCommand(name);
    case 'i':  // comparisons; any other name beginning with "i" does nothing
      return Find(kComparisons, name);
    default:
      return Find(kNamedCommands, name);
  }
}

// The commands that only compute on the program's values and its code
// window: the numbers, the strings, the comparisons and the jump. The screen,
// the keys and the display are left out.
bool Quiet(std::string_view name) {
  if (name == "f++" || name == "f--" || name == "jmp") return true;
  if (name == "asc" || name == "chr" || name == "rnd") return true;
  switch (name.front()) {
    case '%':
    case '&':
    case '!':
    case '#':
    case '$':
    case 'i':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Condition> ConditionOf(CommandHandler run) {
  for (std::size_t i = 0; i < kComparisons.size(); ++i) {
    if (kComparisons[i].run == run) return kConditions[i];
  }
  return std::nullopt;
}

bool IsJump(CommandHandler run) {
  return run == &Jump;
}

MachineState& MakeMachineState(core::System& sys) {
  sys.machine = std::make_unique<MachineState>();
  return static_cast<MachineState&>(*sys.machine);
}

const ResolvedSlot& ResolveSlot(ResolvedSlot& slot, const core::CommandEntry& entry) {
  slot.name = entry.name;
  const std::string_view name = NameOf(entry);
  slot.run = ResolveCommand(name);
  slot.quiet = slot.run != nullptr && Quiet(name);
  slot.resolved = true;
  return slot;
}

void ExecuteCommand(core::System& sys, int number, std::span<const std::uint8_t> operands,
                    int process) {
  if (number < 0 || number >= core::kCommandSlots) return;
  if (process < 1 || process > core::kProcessSlots) return;
  if (const CommandHandler run = HandlerOf(sys, number)) run(Step(sys, process, operands));
}

}  // namespace execute
