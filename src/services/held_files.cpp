#include "services/held_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace services {

namespace {

int OpenForUpdate(const std::filesystem::path& host) {
  int descriptor = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  // A file the system may only read is still read, as a binary open does.
  if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
    descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  }
  return descriptor;
}

}  // namespace

HeldFile::~HeldFile() {
  ::close(descriptor_);
}

bool HeldFile::Linked() const {
  struct stat info {};
  return ::fstat(descriptor_, &info) == 0 && info.st_nlink > 0;
}

std::string HeldFile::ReadAt(std::int64_t offset, std::size_t count) const {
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

bool HeldFile::WriteAt(std::int64_t offset, std::string_view bytes) const {
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::pwrite(descriptor_, bytes.data() + put, bytes.size() - put,
                               static_cast<off_t>(offset) + static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      owner_.Fail(WriteErrorFromErrno(n < 0 ? errno : ENOSPC));
      return false;
    }
    put += static_cast<std::size_t>(n);
  }
  return true;
}

bool HeldFile::Extend(std::int64_t length) const {
  int result;
  do {
    result = ::ftruncate(descriptor_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  if (errno == EPERM || errno == EINVAL || errno == EOPNOTSUPP) return false;
  owner_.Fail(WriteErrorFromErrno(errno));
  return true;
}

void HeldFile::Resize(std::int64_t length) const {
  int result;
  do {
    result = ::ftruncate(descriptor_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) owner_.Fail(WriteErrorFromErrno(errno));
}

bool RewriteInPlace(const HostFiles& files, std::string_view path, std::string_view bytes) {
  const int descriptor = ::open(files.Resolve(path).c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return false;
  const HeldFile file(files, descriptor);
  struct stat info {};
  const bool sized = ::fstat(descriptor, &info) == 0;
  // Only a regular file is rewritten so; anything else goes the ordinary way.
  if (sized && !S_ISREG(info.st_mode)) return false;
  if (!file.WriteAt(0, bytes)) return true;
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (!sized || info.st_size != length) file.Resize(length);
  return true;
}

HeldFile* HeldFiles::Existing(std::string_view path) {
  const std::string key = files_.Resolve(path).string();
  if (const auto found = held_.find(key); found != held_.end()) {
    if (found->second->Linked()) return found->second.get();
    held_.erase(found);
  }
  const int descriptor = OpenForUpdate(key);
  if (descriptor < 0) return nullptr;
  return Hold(key, descriptor);
}

HeldFile* HeldFiles::Create(std::string_view path) {
  Drop(path);
  const std::string key = files_.Resolve(path).string();
  // One opening that makes the file, as an output file is made; where that
  // fails (or the path is one HostFiles refuses) the file is made through
  // HostFiles, so that the failure is reported as for every other file the
  // system creates.
  if (IsValidHostPath(path)) {
    const int descriptor = ::open(key.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor >= 0) return Hold(key, descriptor);
  }
  if (!files_.Open(path, OpenMode::kOutput).is_open()) return nullptr;
  const int descriptor = OpenForUpdate(key);
  if (descriptor < 0) {
    files_.Fail(err::kPathFileAccessError);
    return nullptr;
  }
  return Hold(key, descriptor);
}

bool HeldFiles::Remove(std::string_view path) {
  Drop(path);
  return files_.RemoveIfThere(path);
}

void HeldFiles::Drop(std::string_view path) {
  if (const auto found = held_.find(files_.Resolve(path).string()); found != held_.end()) {
    held_.erase(found);
  }
}

HeldFile* HeldFiles::Hold(std::string key, int descriptor) {
  auto& slot = held_[std::move(key)];
  slot = std::make_unique<HeldFile>(files_, descriptor);
  return slot.get();
}

}  // namespace services
