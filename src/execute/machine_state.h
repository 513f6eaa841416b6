#pragma once

// What the script machine keeps between steps so that a step does not work
// it out again: the handler of every command slot, resolved from the slot's
// name, and the state trace the screen still owes. Only the machine's own
// sources include this.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/system.h"
#include "execute/commands.h"
#include "services/screen.h"

namespace execute {

// A command slot's handler, with the name it was resolved from: a slot whose
// name has changed since is resolved again.
struct ResolvedSlot {
  std::array<char, core::kCommandNameWidth> name{};
  CommandHandler run = nullptr;
  bool resolved = false;
};

// The fields of a program's record that the state trace shows, taken when
// the step began (the fields it does not show are left as they were).
struct TraceSnapshot {
  static constexpr std::size_t kFields = 20;
  core::ProcessRecord record;
};

// The state trace of the last step, painted when the screen is next read or
// written (each trace begins by clearing the screen, so it covers the one
// before it entirely).
class TracePaint final : public services::DeferredPaint {
 public:
  TraceSnapshot snapshot;
  void Paint(services::Screen& screen) override;
};

// A program's variable texts or constants as its block holds them, read on
// first use, with the block's version when they were read: a block changed by
// anything but the program's own stores makes the copy stale.
struct BlockCopy {
  std::int16_t handle = core::kNoBlock;
  std::uint32_t version = 0;
  std::int32_t origin = 0;  // constants: the code length the pool starts at
  // A deque, since growing it keeps the values already there in place: a
  // command may hold one operand's value while it reads the next.
  std::deque<std::optional<CachedValue>> values;
};

// The copies of one program.
struct ProgramCopies {
  BlockCopy variables;
  BlockCopy constants;
};

struct MachineState final : core::System::MachineCache {
  std::array<ResolvedSlot, core::kCommandSlots> slots{};
  TracePaint trace;
  std::array<ProgramCopies, core::kProcessSlots> programs;
};

// The machine's state of the system, made on first use.
MachineState& MachineOf(core::System& sys);

// The handler of command slot number (0 .. kCommandSlots - 1); null when its
// name names nothing the machine carries out.
CommandHandler HandlerOf(core::System& sys, int number);

}  // namespace execute
