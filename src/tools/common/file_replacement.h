#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

// A file replaced whole by a new one written beside it as the bytes come:
// Commit flushes and closes the new file and renames it over the old one.
// Until then, and whenever a step fails, the old file stays as it was; a
// replacement that fails or is dropped uncommitted leaves no new file behind.
// The new file is opened at once, so that the bytes need not be held.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& name);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Once a write has failed the rest are dropped and Commit says so.
  void Write(std::string_view bytes);

  // True when the bytes are on the disk under the file's name.
  [[nodiscard]] bool Commit();

 private:
  bool WriteOut();
  void Abandon();

  std::string name_;
  std::string fresh_;
  std::FILE* out_ = nullptr;
  std::string pending_;  // bytes not yet handed to the file
  bool failed_ = false;
};

}  // namespace tools
