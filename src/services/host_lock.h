#pragma once

#include <sys/types.h>

#include <filesystem>

namespace services {

// An exclusive advisory lock (flock) on a host lock file, held while the
// object lives. The kernel drops it when the process ends in any way (a
// crash, a kill -9), so no lock outlives its holder; the descriptor is closed
// on exec, so a program that replaces itself takes the lock afresh.
class HostLock {
 public:
  enum class Outcome {
    kHeld,         // this process holds the lock
    kBusy,         // another process holds it (only when not waiting)
    kUnavailable,  // the lock file cannot be opened or locked (a read-only folder)
  };

  HostLock() = default;
  HostLock(HostLock&& other) noexcept;
  HostLock& operator=(HostLock&& other) noexcept;
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;
  ~HostLock();

  // Opens the lock file (made when missing, never emptied) and locks it,
  // waiting for another holder to let go when wait is true.
  [[nodiscard]] static HostLock Take(const std::filesystem::path& file, bool wait);

  [[nodiscard]] Outcome outcome() const { return outcome_; }
  [[nodiscard]] bool held() const { return outcome_ == Outcome::kHeld; }

  // Writes this process's id into the held lock file, for a refused second
  // holder to name.
  void RecordHolder();
  // The process id the holder recorded, or 0 when there is none.
  [[nodiscard]] static pid_t RecordedHolder(const std::filesystem::path& file);

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::kUnavailable;
};

}  // namespace services
