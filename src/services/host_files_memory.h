#pragma once

// Host files kept in memory: the fuzz targets run the loader, the compiler
// and the store on them, thousands of inputs a second, where the disk would
// spend most of each input in the kernel. It answers as the disk does (the
// same errno for the same mistake, streams that buffer and fail at the
// flush, files that stay readable while held after their name went), so
// everything above it runs unchanged.
//
// A file grown without writing (a table made at its full size) takes memory
// only where it is written, as a file with holes takes blocks on the disk.
// A file may not grow past a size limit, as a host with a file-size limit
// refuses (EFBIG, a full disk to the system): a program that asks for a huge
// table gets that answer instead of all the memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/host_files_tree.h"

namespace services {

class MemoryTree final : public HostTree {
 public:
  static constexpr std::int64_t kDefaultFileSizeLimit = std::int64_t{256} << 20;

  // root is only the name Where gives the outside; nothing is made there.
  explicit MemoryTree(std::filesystem::path root = "/halvo-memory",
                      std::int64_t file_size_limit = kDefaultFileSizeLimit);
  MemoryTree(const MemoryTree&) = delete;
  MemoryTree& operator=(const MemoryTree&) = delete;

  // Gives this tree the other's names and bytes, sharing nothing with it.
  // What was held or open here goes on with the files it had, now nameless.
  void Assign(const MemoryTree& other);
  // Every name, each folder's with no bytes, each file's with its bytes.
  [[nodiscard]] std::map<std::string, std::optional<std::string>> Contents() const;

  std::filesystem::path Where(std::string_view name) const override;
  HostEntry Kind(std::string_view name) const override;
  std::FILE* OpenStream(std::string_view name, const char* how) override;
  int Unlink(std::string_view name) override;
  int Rename(std::string_view from, std::string_view to) override;
  int MakeFolder(std::string_view name) override;
  int RemoveFolder(std::string_view name) override;
  int Resize(std::string_view name, std::int64_t length) override;
  int CopyFolder(std::string_view from, std::string_view to) override;
  std::vector<std::string> FileNames(std::string_view folder) const override;
  std::unique_ptr<HeldFile> Hold(const HostFiles& owner, std::string_view name, HoldAccess access,
                                 int& error) override;
  HostLock Lock(std::string_view name) override;

  // One file's bytes; it outlives its name while a stream or holder has it.
  struct File;

 private:
  // A name looked up: its key, and what is there (a null file for a
  // folder), or the errno of why nothing can be there. The key is the name
  // itself when it is spelt as keys are, which is nearly always: the name
  // must then outlive this.
  struct Found {
    std::string_view given;
    std::string respelt;  // the key, when it is not the name
    bool normal = true;
    bool exists = false;
    std::shared_ptr<File> file;  // null for a folder
    int error = 0;               // ENOENT or ENOTDIR when nothing is there
    bool folder_wanted = false;  // the name ended in "/"
    [[nodiscard]] std::string_view key() const { return normal ? given : respelt; }
  };
  [[nodiscard]] Found Find(std::string_view name) const;
  // A new empty file at a name looked up, or the errno.
  int Create(const Found& found, std::shared_ptr<File>& file);
  void Erase(std::string_view key);

  std::filesystem::path root_;
  std::int64_t file_size_limit_;
  // By key: the name's parts joined by "/"; a null file is a folder. The
  // root ("") is always there and not held.
  std::map<std::string, std::shared_ptr<File>, std::less<>> entries_;
};

}  // namespace services
