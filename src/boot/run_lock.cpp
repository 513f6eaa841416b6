/*
 * Tries the folder's host lock and turns only a busy outcome into a refusal line.
 */
#include "boot/run_lock.h"

namespace boot {

RunLock TakeRunLock(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kRunLockName;
  RunLock run;
  run.lock = services::HostLock::Take(file, false);
  if (run.lock.outcome() == services::HostLock::Outcome::kBusy) {
    run.refusal = "Halvo is already running in this folder";
    // A holder of 0 leaves the process number out of the line.
    if (const pid_t holder = services::HostLock::RecordedHolder(file); holder != 0) {
      run.refusal += " (process " + std::to_string(holder) + ")";
    }
    run.refusal += ".";
  } else {
    // Every outcome but busy lands here, so refusal stays empty.
    run.lock.RecordHolder();
  }
  return run;
}

}  // namespace boot
