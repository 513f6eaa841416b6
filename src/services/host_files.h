#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/host_errors.h"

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
class HostFile {
 public:
  HostFile() = default;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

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
  HostFiles(std::filesystem::path root, ErrorSink sink = {});

  // The system's error handler goes here once it is installed.
  void set_error_sink(ErrorSink sink) { sink_ = std::move(sink); }

  [[nodiscard]] HostFile Open(std::string_view path, OpenMode mode);

  // 1 only when the file really opens for reading; a file in a missing
  // folder is not there either. Reports nothing.
  [[nodiscard]] bool CanOpenForReading(std::string_view path) const;
  // Deletes the files matching a DOS wildcard mask ("TEMP/*.*", "ARR/A?.ARR");
  // no match is error 53.
  void Kill(std::string_view mask);
  void MakeFolder(std::string_view path);    // exists: 75, parent missing: 76
  void RemoveFolder(std::string_view path);  // missing: 76, not empty: 75
  // Copies a whole folder tree to another place (the crash screen's save).
  void CopyFolder(std::string_view from, std::string_view to);
  [[nodiscard]] bool FolderExists(std::string_view path) const;
  // Closes every file still open (shutdown, crash screen).
  void CloseAll();

  // The host path a system path names (for the few callers that must hand a
  // real path to the outside, such as exec).
  [[nodiscard]] std::filesystem::path Resolve(std::string_view path) const;
  const std::filesystem::path& root() const { return root_; }

  // Reports a failure through the sink (the caller's own error numbers).
  void Fail(int code) const;

 private:
  friend class HostFile;
  std::filesystem::path root_;
  ErrorSink sink_;
  std::vector<std::weak_ptr<HostFile::State>> open_;
};

// The DOS file-name match: "*" and "?" within the name and the extension
// separately, "*.*" matching names without an extension too.
[[nodiscard]] bool MatchesDosMask(std::string_view name, std::string_view mask);

}  // namespace services
