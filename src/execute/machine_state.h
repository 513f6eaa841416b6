#pragma once

// What the script machine keeps between steps so that a step does not work
// it out again: the handler of every command slot, resolved from the slot's
// name, and the state trace the screen still owes. Only the machine's own
// sources include this.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/system.h"
#include "execute/commands.h"
#include "execute/decoded_window.h"
#include "services/screen.h"

namespace execute {

// A command slot's handler, with the name it was resolved from: a slot whose
// name has changed since is resolved again.
struct ResolvedSlot {
  std::array<char, core::kCommandNameWidth> name{};
  CommandHandler run = nullptr;
  // Whether the handler only computes on the program's own values and its
  // code window: with every block of the program in kit memory it cannot
  // fail, so nothing can observe the step's error context.
  bool quiet = false;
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

struct MachineState final : core::System::MachineCache {
  std::array<ResolvedSlot, core::kCommandSlots> slots{};
  TracePaint trace;
  std::array<ProgramCopies, core::kProcessSlots> programs;
  // Made when a program's step is first taken from its decoded form.
  std::array<std::unique_ptr<DecodedWindow>, core::kProcessSlots> windows;
};

// The machine's state of the system, made on first use.
MachineState& MakeMachineState(core::System& sys);
inline MachineState& MachineOf(core::System& sys) {
  if (sys.machine) [[likely]] {
    return static_cast<MachineState&>(*sys.machine);
  }
  return MakeMachineState(sys);
}

// Resolves the slot from the entry of the command table.
const ResolvedSlot& ResolveSlot(ResolvedSlot& slot, const core::CommandEntry& entry);

// The resolved command slot number (0 .. kCommandSlots - 1); its handler is
// null when its name names nothing the machine carries out.
inline const ResolvedSlot& SlotOf(MachineState& machine, const core::System& sys, int number) {
  ResolvedSlot& slot = machine.slots[static_cast<std::size_t>(number)];
  const core::CommandEntry& entry = sys.commands[static_cast<std::size_t>(number)];
  if (slot.resolved && std::memcmp(slot.name.data(), entry.name.data(), slot.name.size()) == 0) {
    return slot;
  }
  return ResolveSlot(slot, entry);
}
inline const ResolvedSlot& SlotOf(core::System& sys, int number) {
  return SlotOf(MachineOf(sys), sys, number);
}
inline CommandHandler HandlerOf(core::System& sys, int number) {
  return SlotOf(sys, number).run;
}

}  // namespace execute
