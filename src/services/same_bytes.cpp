#include "services/same_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace services {

namespace {

// The bytes are compared a piece at a time, so that a large file costs no
// buffer of its size; a small piece also touches few fresh pages of stack.
constexpr std::size_t kPieceSize = 16 * 1024;

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  [[nodiscard]] int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

bool HoldsExactly(const HostFiles& files, std::string_view path, std::string_view bytes) {
  if (!IsValidHostPath(path)) return false;
  const Descriptor file(::open(files.Resolve(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) != bytes.size()) {
    return false;
  }
  char piece[kPieceSize];
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t want = std::min(kPieceSize, bytes.size() - done);
    const ssize_t n = ::pread(file.get(), piece, want, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (std::memcmp(piece, bytes.data() + done, static_cast<std::size_t>(n)) != 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace services
