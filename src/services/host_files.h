#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/host_errors.h"
#include "services/host_files_tree.h"
#include "services/host_lock.h"

namespace services {

// How a host file is opened, as the BASIC file modes do it.
enum class OpenMode {
  kInput,   // sequential reading; a missing file is error 53
  kOutput,  // created empty (an existing file is truncated)
  kAppend,  // created when missing, writes go to the end
  kBinary,  // random access by 1-based byte position; created when missing
};

class HostFiles;

// One open host file. Every operation on a file that failed to open does
// nothing and reads as empty, so a caller that was told of the failure
// through the error sink simply goes on with its next step.
//
// A write is only done when its bytes are on the disk: a failure at the
// write, at a flush before the stream moves, or at the close (the
// destructor's too) is reported like a failed write, and the file is given
// up. An appending file then loses what this opening added, so an append
// lands whole or not at all. Since a report may unwind, the destructor may
// throw; while another error unwinds it closes without a report.
class HostFile {
 public:
  HostFile() = default;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other);
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() noexcept(false);

  bool is_open() const;

  // Reads up to count bytes at the current position (short at the end).
  std::string Read(std::size_t count);
  // Reads one line without its line end (CR LF, LF or CR end a line).
  std::string ReadLine();
  // Writes bytes at the current position (at the end in append mode).
  void Write(std::string_view bytes);
  // Writes bytes and CR LF, as PRINT # does.
  void WriteLine(std::string_view bytes);
  // Moves to a 1-based byte position (1 is the first byte).
  void Seek(std::int64_t position);
  // The 1-based position of the next byte read or written.
  std::int64_t Position() const;
  std::int64_t Length() const;
  bool AtEnd() const;
  // Closes the file; a write that fails only now is reported here.
  void Close();

 private:
  friend class HostFiles;
  struct State;
  explicit HostFile(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// The host file system, rooted at the installation folder. Every path the
// system passes is relative to the root, uses "/" and is folded to upper case
// on the way to the disk, as a DOS host stores names.
class HostFiles {
 public:
  // The disk under root.
  HostFiles(std::filesystem::path root, ErrorSink sink = {});
  // Another tree of host files (one in memory).
  HostFiles(std::shared_ptr<HostTree> tree, ErrorSink sink = {});

  // The system's error handler goes here once it is installed.
  void set_error_sink(ErrorSink sink) { sink_ = std::move(sink); }
  // Runs work with its failures kept from the error sink: the first error
  // number it met, or 0. For a caller that answers a failure itself.
  [[nodiscard]] int Collect(const std::function<void()>& work);

  [[nodiscard]] HostFile Open(std::string_view path, OpenMode mode);

  // Gives the file these bytes in one step: they go to a new host file
  // beside it, which is flushed, closed and checked, and then renamed over
  // the old one. A process killed at any moment, or a disk that fills,
  // leaves the old bytes or the new ones, never a mix. On a failure the new
  // file is removed, undo (when given) runs, and the failure is reported;
  // the answer is then false.
  [[nodiscard]] bool ReplaceFile(std::string_view path, std::string_view bytes,
                                 const std::function<void()>& undo = {});

  // 1 only when the file really opens for reading; a file in a missing
  // folder is not there either. Reports nothing.
  [[nodiscard]] bool CanOpenForReading(std::string_view path) const;
  // Deletes the files matching a DOS wildcard mask ("TEMP/*.*", "ARR/A?.ARR");
  // no match is error 53.
  void Kill(std::string_view mask);
  // Deletes the file at path if there is one, reporting nothing: true when no
  // file is there now. False, having deleted nothing, when something is there
  // that does not go (a folder, a file the host keeps): the caller then
  // deletes it with Kill, which reports why.
  [[nodiscard]] bool RemoveIfThere(std::string_view path) const;
  void MakeFolder(std::string_view path);    // exists: 75, parent missing: 76
  void RemoveFolder(std::string_view path);  // missing: 76, not empty: 75
  // Copies a whole folder tree to another place (the crash screen's save).
  void CopyFolder(std::string_view from, std::string_view to);
  [[nodiscard]] bool FolderExists(std::string_view path) const;
  // Closes every file still open (shutdown, crash screen).
  void CloseAll();

  // Holds the exclusive lock of the lock file at path (made when missing)
  // until the last answer for it is dropped, waiting while another process
  // holds it. A hold taken while this one lives shares it, so operations
  // that hold the lock may call each other. A lock file that cannot be made
  // (a read-only folder) holds nothing: there is nothing to write then.
  using LockHold = std::shared_ptr<const HostLock>;
  [[nodiscard]] LockHold HoldLock(std::string_view path);

  // The name a path has in the tree: folded to upper case.
  [[nodiscard]] static std::string TreeName(std::string_view path);

  // The host path a system path names (for the few callers that must hand a
  // real path to the outside, such as exec).
  [[nodiscard]] std::filesystem::path Resolve(std::string_view path) const;
  const std::filesystem::path& root() const { return root_; }
  HostTree& tree() const { return *tree_; }

  // Reports a failure through the sink (the caller's own error numbers).
  void Fail(int code) const;

 private:
  friend class HostFile;
  std::shared_ptr<HostTree> tree_;
  std::filesystem::path root_;
  ErrorSink sink_;
  std::vector<std::weak_ptr<HostFile::State>> open_;
  std::vector<std::pair<std::string, std::weak_ptr<const HostLock>>> locks_;
};

// Whether HostFiles takes the path: not empty, no NUL, and never climbing out
// of the installation folder.
[[nodiscard]] bool IsValidHostPath(std::string_view path);

// The DOS file-name match: "*" and "?" within the name and the extension
// separately, "*.*" matching names without an extension too.
[[nodiscard]] bool MatchesDosMask(std::string_view name, std::string_view mask);

}  // namespace services
