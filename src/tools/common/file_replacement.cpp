#include "tools/common/file_replacement.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tools {

namespace {

// Writes are gathered to this size: a source line at the narrowest width is
// a couple of dozen bytes, and each would otherwise be a call of its own.
constexpr std::size_t kPieceSize = 64 * 1024;

// The new file is the target's name, the process number and this.
constexpr std::string_view kNewSuffix = ".new";

// A run killed before its commit leaves its new file behind; the next
// replacement of the same file removes each one whose process is gone.
void RemoveLeftovers(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path target(name);
  const std::string prefix = target.filename().string() + ".";
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    if (!file.starts_with(prefix) || !file.ends_with(kNewSuffix)) continue;
    const std::string digits =
        file.substr(prefix.size(), file.size() - prefix.size() - kNewSuffix.size());
    // A process number has at most 7 digits (the kernel's limit is 2^22).
    if (digits.empty() || digits.size() > 7 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const auto pid = static_cast<pid_t>(std::stol(digits));
    // A process that runs, or one not ours to ask about, may still write it.
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace

FileReplacement::FileReplacement(const std::string& name)
    // Beside the target, so that the rename stays on its file system; named
    // by the process, so that two runs never write into one new file.
    : name_(name), fresh_(name + "." + std::to_string(::getpid()) + std::string(kNewSuffix)) {
  RemoveLeftovers(name_);
  out_ = std::fopen(fresh_.c_str(), "wb");
  if (out_ == nullptr) {
    failed_ = true;
    fresh_.clear();  // not ours to remove
    return;
  }
  pending_.reserve(kPieceSize);
}

FileReplacement::~FileReplacement() {
  Abandon();
}

void FileReplacement::Write(std::string_view bytes) {
  if (failed_) return;
  pending_ += bytes;
  if (pending_.size() >= kPieceSize && !WriteOut()) Abandon();
}

bool FileReplacement::WriteOut() {
  // fwrite only fills the stream's buffer: the flush and the close in
  // Commit say whether the bytes reached the disk.
  const bool written =
      pending_.empty() || std::fwrite(pending_.data(), 1, pending_.size(), out_) == pending_.size();
  pending_.clear();
  return written;
}

bool FileReplacement::Commit() {
  if (failed_) return false;
  bool written = WriteOut();
  written = std::fflush(out_) == 0 && std::ferror(out_) == 0 && written;
  written = std::fclose(out_) == 0 && written;
  out_ = nullptr;
  std::error_code error;
  if (written) std::filesystem::rename(fresh_, name_, error);
  if (!written || error) {
    Abandon();
    return false;
  }
  fresh_.clear();  // it is the file now
  return true;
}

void FileReplacement::Abandon() {
  if (out_ != nullptr) std::fclose(out_);
  out_ = nullptr;
  failed_ = true;
  pending_.clear();
  pending_.shrink_to_fit();
  if (!fresh_.empty()) {
    std::error_code error;
    std::filesystem::remove(fresh_, error);
    fresh_.clear();
  }
}

}  // namespace tools
