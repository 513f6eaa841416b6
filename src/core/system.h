#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/command_table.h"
#include "core/display_state.h"
#include "core/identity.h"
#include "core/process_table.h"
#include "core/xmem_table.h"
#include "services/held_files.h"
#include "services/host.h"
#include "services/random.h"

namespace core {

// The values several subsystems share for the whole run.
struct SharedState {
  std::int32_t CurDir = 0;
  std::int32_t CurDrive = 0;
  std::uint8_t CurUser = 0;
  std::uint8_t NewAccess = 0;
  std::uint8_t NewFlags = 0;
  std::int16_t nThreads = 0;
  std::int32_t CPS = 0;
  std::int16_t Reboot = 0;
  std::int16_t PMode = 0;
  std::int16_t BuildNumber = -1;
  std::string ActivityMarker;
  std::string ErrorContext;
  std::int16_t BootProgress = 0;
  std::int16_t KeyCode = 0;
  std::int16_t LastKeyCode = 0;
  std::string EditArrayName = std::string(8, '\0');
  // "1"/"0" result of the host-file existence test.
  char probe_flag = '\0';
  // Why the store last refused to add a record (a list count that is full or
  // damaged), until the shell or the editor shows it.
  std::string StoreRefusal;
};

// The system's settings: fixed values it depends on, kept in one place so
// that a host can set them.
struct Settings {
  // Shown on the two fatal boot screens.
  std::string maintainers_contact = "halvo-maintainers@users.invalid";
  // The five-character key the role in the user list is enciphered with;
  // stored lists depend on it, so it never changes.
  std::string role_key = "Halvo";
};

// All of one run's state, built fresh for every start so that a reboot and a
// test begin from the start values.
class System {
 public:
  explicit System(services::Host& host, Settings settings = {});
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  services::Host& host;
  Settings settings;
  SystemIdentity identity;
  SharedState state;
  core::DisplayState display;
  core::ProcessTable processes{};
  core::CommandTable commands{};
  core::XMemStore xmem;
  services::Random rnd;
  // The array files, each open from its creation to its deletion or the end
  // of the run.
  services::HeldFiles held_files{host.files};

  // What the script machine keeps between steps so that it need not work
  // things out again (the handler of each command slot, the state trace the
  // screen still owes). The machine owns the type; it holds nothing a step
  // could not rebuild from the rest of the system.
  struct MachineCache {
    virtual ~MachineCache() = default;
  };
  std::unique_ptr<MachineCache> machine;

  // Shortcuts to the host surface.
  services::Screen& screen() { return host.screen; }
  services::HostFiles& files() { return host.files; }
  services::Keyboard& keyboard() { return host.keyboard; }
  services::Clock& clock() { return host.clock; }
};

}  // namespace core
