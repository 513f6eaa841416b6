#include "services/host_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace services {

namespace {

// The holder's id is written at a fixed width, so that a reader never sees
// the tail of an older, longer id.
constexpr int kHolderWidth = 10;

int OpenLockFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) return fd;
  // A lock file that exists in a folder this user may not write still locks.
  return ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

HostLock::HostLock(HostLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outcome_(std::exchange(other.outcome_, Outcome::kUnavailable)) {}

HostLock& HostLock::operator=(HostLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    outcome_ = std::exchange(other.outcome_, Outcome::kUnavailable);
  }
  return *this;
}

HostLock::~HostLock() {
  // Closing the only descriptor of the open file lets the lock go.
  if (fd_ >= 0) ::close(fd_);
}

HostLock HostLock::Take(const std::filesystem::path& file, bool wait) {
  HostLock lock;
  const int fd = OpenLockFile(file);
  if (fd < 0) return lock;
  const int operation = LOCK_EX | (wait ? 0 : LOCK_NB);
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    lock.outcome_ = errno == EWOULDBLOCK ? Outcome::kBusy : Outcome::kUnavailable;
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  lock.outcome_ = Outcome::kHeld;
  return lock;
}

void HostLock::RecordHolder() {
  if (fd_ < 0) return;
  char text[kHolderWidth + 2];
  const int length =
      std::snprintf(text, sizeof text, "%*ld\n", kHolderWidth, static_cast<long>(::getpid()));
  if (length <= 0) return;
  // Only a hint for the message of a refused start: a failure changes nothing.
  if (::pwrite(fd_, text, static_cast<std::size_t>(length), 0) == length) {
    (void)::ftruncate(fd_, length);
  }
}

pid_t HostLock::RecordedHolder(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[kHolderWidth + 2] = {};
  const ssize_t got = ::pread(fd, text, kHolderWidth + 1, 0);
  ::close(fd);
  if (got <= 0) return 0;
  const long id = std::strtol(text, nullptr, 10);
  return id > 0 ? static_cast<pid_t>(id) : 0;
}

}  // namespace services
