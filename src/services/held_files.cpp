#include "services/held_files.h"

#include <cerrno>

namespace services {

void HeldFile::FailWrite(int error) const {
  owner_.Fail(WriteErrorFromErrno(error));
}

bool RewriteInPlace(const HostFiles& files, std::string_view path, std::string_view bytes) {
  if (!IsValidHostPath(path)) return false;
  int error = 0;
  const std::unique_ptr<HeldFile> file =
      files.tree().Hold(files, HostFiles::TreeName(path), HoldAccess::kUpdate, error);
  if (!file) return false;
  // Only a regular file is rewritten so; anything else goes the ordinary way.
  if (!file->Regular()) return false;
  const std::int64_t length_before = file->Length();
  if (!file->WriteAt(0, bytes)) return true;
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (length_before != length) file->Resize(length);
  return true;
}

HeldFile* HeldFiles::Existing(std::string_view path) {
  std::string key = HostFiles::TreeName(path);
  if (const auto found = held_.find(key); found != held_.end()) {
    if (found->second->Linked()) return found->second.get();
    held_.erase(found);
  }
  if (!IsValidHostPath(path)) return nullptr;
  int error = 0;
  std::unique_ptr<HeldFile> file =
      files_.tree().Hold(files_, key, HoldAccess::kUpdateOrRead, error);
  if (!file) return nullptr;
  return Hold(std::move(key), std::move(file));
}

HeldFile* HeldFiles::Create(std::string_view path) {
  Drop(path);
  std::string key = HostFiles::TreeName(path);
  // One opening that makes the file, as an output file is made; where that
  // fails (or the path is one HostFiles refuses) the file is made through
  // HostFiles, so that the failure is reported as for every other file the
  // system creates.
  int error = 0;
  if (IsValidHostPath(path)) {
    if (auto file = files_.tree().Hold(files_, key, HoldAccess::kCreate, error)) {
      return Hold(std::move(key), std::move(file));
    }
  }
  if (!files_.Open(path, OpenMode::kOutput).is_open()) return nullptr;
  auto file = files_.tree().Hold(files_, key, HoldAccess::kUpdateOrRead, error);
  if (!file) {
    files_.Fail(err::kPathFileAccessError);
    return nullptr;
  }
  return Hold(std::move(key), std::move(file));
}

bool HeldFiles::Remove(std::string_view path) {
  Drop(path);
  return files_.RemoveIfThere(path);
}

void HeldFiles::Drop(std::string_view path) {
  if (const auto found = held_.find(HostFiles::TreeName(path)); found != held_.end()) {
    held_.erase(found);
  }
}

HeldFile* HeldFiles::Hold(std::string key, std::unique_ptr<HeldFile> file) {
  auto& slot = held_[std::move(key)];
  slot = std::move(file);
  return slot.get();
}

}  // namespace services
