#pragma once

// The host file system under the installation folder, as HostFiles and
// HeldFiles reach it: the disk (the product and its tests), or a tree kept
// in memory (the fuzz targets, which would otherwise spend most of their
// time in the kernel). Everything above it, the modes, the error numbers,
// the DOS masks, the replacing rename, is HostFiles' own and runs the same on
// either.
//
// Names are relative to the root, already checked and folded to upper case.
// Every operation answers as the POSIX call it stands for does: 0 or the
// errno of the failure.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/host_lock.h"

namespace services {

class HeldFile;
class HostFiles;

enum class HostEntry { kNone, kFile, kFolder, kOther };

// How a held file is opened.
enum class HoldAccess {
  kUpdate,        // an existing file, for reading and writing
  kUpdateOrRead,  // the same, or for reading where writing is refused
  kCreate,        // made empty (an existing one is truncated), read and write
};

class HostTree {
 public:
  virtual ~HostTree() = default;

  // The path the outside world (exec, a tool) knows the name by.
  [[nodiscard]] virtual std::filesystem::path Where(std::string_view name) const = 0;
  [[nodiscard]] virtual HostEntry Kind(std::string_view name) const = 0;
  // A stream as fopen opens it with these modes ("rb", "wb", "ab", "r+b",
  // "w+b"); nullptr with errno set.
  [[nodiscard]] virtual std::FILE* OpenStream(std::string_view name, const char* how) = 0;
  [[nodiscard]] virtual int Unlink(std::string_view name) = 0;
  // Renames a file, over another file.
  [[nodiscard]] virtual int Rename(std::string_view from, std::string_view to) = 0;
  [[nodiscard]] virtual int MakeFolder(std::string_view name) = 0;
  // Removes an empty folder.
  [[nodiscard]] virtual int RemoveFolder(std::string_view name) = 0;
  [[nodiscard]] virtual int Resize(std::string_view name, std::int64_t length) = 0;
  // Copies a folder and all it holds over the other, making what is missing.
  [[nodiscard]] virtual int CopyFolder(std::string_view from, std::string_view to) = 0;
  // The names of the files (not folders) in a folder.
  [[nodiscard]] virtual std::vector<std::string> FileNames(std::string_view folder) const = 0;
  // A held file; nullptr with error set.
  [[nodiscard]] virtual std::unique_ptr<HeldFile> Hold(const HostFiles& owner,
                                                       std::string_view name, HoldAccess access,
                                                       int& error) = 0;
  // The exclusive lock of the lock file (made when missing), waiting for
  // another holder.
  [[nodiscard]] virtual HostLock Lock(std::string_view name) = 0;
};

// The disk under root.
[[nodiscard]] std::unique_ptr<HostTree> DiskTree(std::filesystem::path root);

}  // namespace services
