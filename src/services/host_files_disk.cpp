// The host files on the disk: the installation folder as the kernel has it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "services/held_files.h"
#include "services/host_files_tree.h"

namespace services {

namespace {

namespace fs = std::filesystem;

// A held file is an open descriptor, read and written by position.
class DiskHeldFile final : public HeldFile {
 public:
  // Takes over the descriptor: the destructor closes it, so whoever opened it must not.
  DiskHeldFile(const HostFiles& owner, int descriptor) : HeldFile(owner), descriptor_(descriptor) {}
  ~DiskHeldFile() override { ::close(descriptor_); }

  // A deleted file stays usable through its descriptor, but its link count is then 0. A failed
  // fstat counts as not linked.
  bool Linked() const override {
    struct stat info {};
    return ::fstat(descriptor_, &info) == 0 && info.st_nlink > 0;
  }

  // If fstat fails the file counts as regular, the opposite default to Linked: only a definite
  // answer makes this false.
  bool Regular() const override {
    struct stat info {};
    return ::fstat(descriptor_, &info) != 0 || S_ISREG(info.st_mode);
  }

  // -1 means the length could not be read, which keeps it apart from an empty file's 0.
  std::int64_t Length() const override {
    struct stat info {};
    return ::fstat(descriptor_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  }

  // pread may return less than was asked, so it is repeated until count bytes are there or the
  // file ends. A read error is not reported: it ends the loop like the end of the file, and the
  // bytes read so far are returned.
  std::string ReadAt(std::int64_t offset, std::size_t count) const override {
    std::string out(count, '\0');
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(descriptor_, out.data() + got, count - got,
                                static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  }

  // Writes everything or reports a failure and returns false; bytes put down before the failure
  // stay in the file. Empty input succeeds without a system call.
  bool WriteAt(std::int64_t offset, std::string_view bytes) const override {
    std::size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t n = ::pwrite(descriptor_, bytes.data() + put, bytes.size() - put,
                                 static_cast<off_t>(offset) + static_cast<off_t>(put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        FailWrite(n < 0 ? errno : ENOSPC);
        return false;
      }
      put += static_cast<std::size_t>(n);
    }
    return true;
  }

  // False means that nothing was reported and the length is unchanged, for the three errors
  // listed. True means the length was set or the failure has already gone to FailWrite, so true
  // alone does not prove that the file grew.
  bool Extend(std::int64_t length) const override {
    const int result = Truncate(length);
    if (result == 0) return true;
    if (errno == EPERM || errno == EINVAL || errno == EOPNOTSUPP) return false;
    FailWrite(errno);
    return true;
  }

  void Resize(std::int64_t length) const override {
    if (Truncate(length) != 0) FailWrite(errno);
  }

 private:
  // Repeats a call broken off by a signal. On failure errno is left as ftruncate set it, and both
  // callers read it straight away.
  int Truncate(std::int64_t length) const {
    int result;
    do {
      result = ::ftruncate(descriptor_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result;
  }

  int descriptor_;
};

int Failed(const std::error_code& ec) {
  return ec ? ec.value() : 0;
}

// Holds no state but the root: each operation asks the kernel afresh. Failures come back as errno
// numbers, with 0 for success, instead of filesystem exceptions.
class Disk final : public HostTree {
 public:
  explicit Disk(fs::path root) : root_(std::move(root)) {}

  // The empty name is the root itself; joining it with "/" would add a trailing slash. Names must
  // be relative, because joining an absolute path discards root_.
  fs::path Where(std::string_view name) const override {
    return name.empty() ? root_ : root_ / name;
  }

  HostEntry Kind(std::string_view name) const override {
    std::error_code ec;
    // status follows symbolic links, so a link counts as what it points to.
    switch (fs::status(Where(name), ec).type()) {
      case fs::file_type::regular:
        return HostEntry::kFile;
      case fs::file_type::directory:
        return HostEntry::kFolder;
      case fs::file_type::none:
      case fs::file_type::not_found:
        return HostEntry::kNone;
      default:
        return HostEntry::kOther;
    }
  }

  std::FILE* OpenStream(std::string_view name, const char* how) override {
    return std::fopen(Where(name).c_str(), how);
  }

  int Unlink(std::string_view name) override {
    return ::unlink(Where(name).c_str()) == 0 ? 0 : errno;
  }

  // On a POSIX host an existing target is replaced in one step, which is what ReplaceFile's
  // promise of old or new bytes rests on.
  int Rename(std::string_view from, std::string_view to) override {
    std::error_code ec;
    fs::rename(Where(from), Where(to), ec);
    return Failed(ec);
  }

  // Makes one level only, so the parent must exist. A folder already there also gives 0, so this
  // answer does not tell a new folder from an old one.
  int MakeFolder(std::string_view name) override {
    std::error_code ec;
    fs::create_directory(Where(name), ec);
    return Failed(ec);
  }

  // A folder that still holds something is an error, but a missing name gives 0, and a plain file
  // of that name would be removed.
  int RemoveFolder(std::string_view name) override {
    std::error_code ec;
    fs::remove(Where(name), ec);
    return Failed(ec);
  }

  int Resize(std::string_view name, std::int64_t length) override {
    std::error_code ec;
    fs::resize_file(Where(name), static_cast<std::uintmax_t>(length), ec);
    return Failed(ec);
  }

  // Merges into an existing target: files of the same name are overwritten and others stay. A
  // failure part of the way leaves what was already copied.
  int CopyFolder(std::string_view from, std::string_view to) override {
    std::error_code ec;
    fs::copy(Where(from), Where(to),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return Failed(ec);
  }

  std::vector<std::string> FileNames(std::string_view folder) const override {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an iterator already at its end, and so an empty list.
    for (const auto& entry : fs::directory_iterator(Where(folder), ec)) {
      if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::unique_ptr<HeldFile> Hold(const HostFiles& owner, std::string_view name, HoldAccess access,
                                 int& error) override {
    const fs::path host = Where(name);
    int descriptor = -1;
    switch (access) {
      case HoldAccess::kUpdate:
        // O_CLOEXEC keeps the descriptor from leaking into a program started by exec.
        descriptor = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
        break;
      case HoldAccess::kUpdateOrRead:
        descriptor = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
        // A file the system may only read is still read, as a binary open
        // does.
        if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
          descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        }
        break;
      case HoldAccess::kCreate:
        // An existing file loses its bytes at this open, before anything is written. The mode 0666
        // is narrowed by the process's umask.
        descriptor = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        break;
    }
    if (descriptor < 0) {
      error = errno;
      return nullptr;
    }
    return std::make_unique<DiskHeldFile>(owner, descriptor);
  }

  HostLock Lock(std::string_view name) override { return HostLock::Take(Where(name), true); }

 private:
  fs::path root_;
};

}  // namespace

std::unique_ptr<HostTree> DiskTree(fs::path root) {
  return std::make_unique<Disk>(std::move(root));
}

}  // namespace services
