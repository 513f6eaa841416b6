#pragma once

// Host files kept open for the whole life of what they hold, reached by
// positioned reads and writes: the array files, whose every element access
// would otherwise cost an existence check, an open, seeks and a close. The
// bytes on disk are the same as through HostFile; every write goes straight
// to the host (no buffer of ours), so a copy of the folder, a reader through
// HostFiles or the crash screen's save always sees them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "services/host_files.h"

namespace services {

class HeldFile {
 public:
  explicit HeldFile(const HostFiles& owner) : owner_(owner) {}
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  virtual ~HeldFile() = default;

  // Whether the file still has a name on the host (it was not deleted behind
  // the holder's back).
  [[nodiscard]] virtual bool Linked() const = 0;
  // Whether it is a regular file, and its length (-1 when that cannot be
  // told).
  [[nodiscard]] virtual bool Regular() const = 0;
  [[nodiscard]] virtual std::int64_t Length() const = 0;
  // Up to count bytes at the 0-based offset (short at the end).
  [[nodiscard]] virtual std::string ReadAt(std::int64_t offset, std::size_t count) const = 0;
  // Writes the bytes at the 0-based offset; a failure is reported through the
  // owner's error sink as a failed write is, and answers false.
  virtual bool WriteAt(std::int64_t offset, std::string_view bytes) const = 0;
  // Makes the file length bytes long, the new bytes zero, without writing
  // them: they are a hole that reads as zeros, and a block is taken only where
  // a write lands. A table made, partly written and deleted so never costs
  // the taking and the freeing of its whole size. False when the host cannot
  // grow a file so (nothing is reported then); a real failure, such as a file
  // that may not grow that far, is reported and answers true.
  [[nodiscard]] virtual bool Extend(std::int64_t length) const = 0;
  // Cuts the file (or grows it with zeros) to length bytes; a failure is
  // reported as a failed write is.
  virtual void Resize(std::int64_t length) const = 0;

 protected:
  // Reports a failed write of this errno.
  void FailWrite(int error) const;
  const HostFiles& owner_;
};

// Gives an existing host file exactly these bytes, written over the ones it
// holds and then cut to their length, rather than truncated first and
// written anew: a file system may push a truncated file's new bytes to the
// disk when it closes and discard the blocks it freed, while bytes written
// over old ones only reach the page cache. The file stays the same file with
// the same bytes as a rewrite would leave. False, having done nothing, when
// there is no such file to open for writing (the caller then makes it the
// ordinary way, which reports what is wrong); a write that fails is reported
// through the owner's error sink as a failed write is, and answers true.
[[nodiscard]] bool RewriteInPlace(const HostFiles& files, std::string_view path,
                                  std::string_view bytes);

// The held files of one run, by system path. A file is opened on first use
// and kept until it is dropped or the run ends.
class HeldFiles {
 public:
  explicit HeldFiles(HostFiles& files) : files_(files) {}

  // The held file of an existing host file, opened for reading and writing
  // (reading only where writing is refused); nullptr, reporting nothing, when
  // it does not open. A held file whose host file was deleted is let go and
  // the path opened afresh.
  [[nodiscard]] HeldFile* Existing(std::string_view path);
  // Creates the host file empty (an existing one is truncated) and holds it;
  // nullptr after a failure, which is reported as HostFiles::Open reports it.
  [[nodiscard]] HeldFile* Create(std::string_view path);
  // Lets the file go (before it is deleted).
  void Drop(std::string_view path);
  // Lets the file go and deletes it, as HostFiles::RemoveIfThere does.
  [[nodiscard]] bool Remove(std::string_view path);

 private:
  HeldFile* Hold(std::string key, std::unique_ptr<HeldFile> file);

  HostFiles& files_;
  std::map<std::string, std::unique_ptr<HeldFile>, std::less<>> held_;
};

}  // namespace services
