#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "services/host_lock.h"

namespace boot {

// The lock file that lets one HALVO at a time run in an installation folder.
// The hlvfs tool never takes it: it works beside a running HALVO.
inline constexpr std::string_view kRunLockName = "HALVO.LCK";

// A start's claim on its installation folder. While lock lives no other
// HALVO starts there; refusal is the line to print when another one runs.
struct RunLock {
  services::HostLock lock;
  std::string refusal;

  [[nodiscard]] bool refused() const { return !refusal.empty(); }
};

// Takes the folder's lock before anything of the run is written. A folder
// where the lock file cannot be made (a write-protected medium) is not
// refused here: the start-up shows its own screen for it.
[[nodiscard]] RunLock TakeRunLock(const std::filesystem::path& root);

}  // namespace boot
