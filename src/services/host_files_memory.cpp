/*
 * Keeps a whole tree of host files in memory behind the same interface as the disk, answering with
 * the same kind of errno numbers. One map, entries_, goes from a normalised name to a shared File,
 * with a null pointer standing for a folder; the root has the empty key and no entry. Operations
 * look a name up with Find, which yields the key, the file or the error, and then change the map
 * through Create, Erase or directly. Streams and held files share the File itself, so they see
 * each other's writes and can go on using it after its name is gone. Each of them takes its own
 * copy of the size limit when it is opened.
 */
#include "services/host_files_memory.h"

#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "services/held_files.h"

namespace services {

namespace {

// The bytes of a file in pages, each holding what was written in it up to
// its last written byte: the rest of a page, and a page never written, read
// as zeros.
class PagedBytes {
 public:
  // Splits an offset into a page number and a place in the page: byte 5000 is place 904 of page 1.
  static constexpr std::int64_t kPage = 4096;

  std::int64_t size() const { return size_; }

  // Copies up to count bytes at the offset to out: the count copied.
  std::size_t ReadInto(char* out, std::int64_t offset, std::size_t count) const {
    // A read at or past the end copies nothing, which also keeps size_ - offset below from going
    // negative.
    if (offset < 0 || offset >= size_) return 0;
    const std::int64_t end =
        offset + std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - offset);
    // Zeros go in first, so the loop need only copy what pages really hold. Gaps between pages and
    // the unwritten tail of a short page are then already right.
    std::memset(out, 0, static_cast<std::size_t>(end - offset));
    // lower_bound finds the page holding the offset or, if that was never written, the next one
    // there is. For 100 bytes at offset 4050, end is 4150: page 0 gives up to 46 bytes and page 1
    // up to 54.
    for (auto page = pages_.lower_bound(offset / kPage);
         page != pages_.end() && page->first * kPage < end; ++page) {
      const std::int64_t start = page->first * kPage;
      const std::int64_t from = std::max(start, offset);
      const std::int64_t to = std::min(start + static_cast<std::int64_t>(page->second.size()), end);
      if (from < to) {
        std::memcpy(out + (from - offset), page->second.data() + (from - start),
                    static_cast<std::size_t>(to - from));
      }
    }
    return static_cast<std::size_t>(end - offset);
  }

  // The count is cut to what the file still holds before the string is made, so a huge count costs
  // no more memory than the rest of the file.
  std::string Read(std::int64_t offset, std::size_t count) const {
    if (offset < 0 || offset >= size_) return {};
    std::string out(static_cast<std::size_t>(
                        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - offset)),
                    '\0');
    out.resize(ReadInto(out.data(), offset, out.size()));
    return out;
  }

  // Splits the bytes at page borders: 10 bytes at offset 4090 put 6 at the end of page 0 and 4 at
  // the start of page 1. The offset must not be negative, and the size limit is not checked here;
  // WriteInto does that.
  void Write(std::int64_t offset, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::int64_t at = offset + static_cast<std::int64_t>(done);
      const auto within = static_cast<std::size_t>(at % kPage);
      const std::size_t count =
          std::min(static_cast<std::size_t>(kPage) - within, bytes.size() - done);
      std::string& page = pages_[at / kPage];
      // Growing with zeros fills the gap between the page's last written byte and this write. A
      // page is never cut here, so later bytes in it survive.
      if (page.size() < within + count) page.resize(within + count, '\0');
      std::memcpy(page.data() + within, bytes.data() + done, count);
      done += count;
    }
    size_ = std::max(size_, offset + static_cast<std::int64_t>(bytes.size()));
  }

  // Growing changes only size_, since what no page holds reads as zeros. Shrinking must therefore
  // really drop the bytes past the new end, or a later growth would bring them back.
  void Resize(std::int64_t length) {
    if (length < size_) {
      const std::int64_t last = length / kPage;
      const auto within = static_cast<std::size_t>(length % kPage);
      // With length 5000, pages from 2 on go and page 1 is cut to 904 bytes below. With 8192 the
      // cut falls on a border, so page 2 goes as a whole and no page is left to trim.
      pages_.erase(pages_.lower_bound(within == 0 ? last : last + 1), pages_.end());
      if (const auto page = pages_.find(last);
          page != pages_.end() && page->second.size() > within) {
        page->second.resize(within);
      }
    }
    size_ = length;
  }

 private:
  // Keyed by page number; a string is at most kPage bytes long and may be shorter than its page.
  std::map<std::int64_t, std::string> pages_;
  // Can lie beyond the last byte held in any page, after a growth by Resize.
  std::int64_t size_ = 0;
};

}  // namespace

// Shared by the tree's entry and every stream or held file open on it, and so freed only when the
// last of them lets go. linked turns false when the file is taken out of the tree, which is how a
// held file learns that it was deleted.
struct MemoryTree::File {
  PagedBytes bytes;
  bool linked = true;
};

namespace {

using File = MemoryTree::File;

// The name's parts joined by "/": "", "." and the slashes between parts go,
// as the host reads them.
std::string KeyOf(std::string_view name) {
  std::string key;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!key.empty()) key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key;
}

// Whether the name is spelt as its key is: no empty part, no ".".
bool IsKey(std::string_view name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == ".") return false;
    start = end + 1;
  }
  return true;
}

// "A/B/C" gives "A/B", and "A" gives the empty key, meaning the root. Callers skip the lookup for
// an empty parent because the root has no entry.
std::string_view ParentKey(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : key.substr(0, slash);
}

// True at any depth below the folder but not for the folder itself. The check for "/" keeps
// "ARRAY" out of "ARR", which a bare prefix test would let in.
bool Within(std::string_view key, std::string_view folder) {
  return folder.empty()
             ? !key.empty()
             : key.size() > folder.size() && key.starts_with(folder) && key[folder.size()] == '/';
}

// Writes bytes at an offset, the file growing (with zeros up to there) to at
// most limit bytes: the count written, short at the limit.
std::size_t WriteInto(File& file, std::int64_t offset, std::string_view bytes, std::int64_t limit) {
  // Also keeps limit - offset from going negative when the position was moved beyond the limit.
  if (offset >= limit) return 0;
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), limit - offset));
  file.bytes.Write(offset, bytes.substr(0, count));
  return count;
}

std::string ReadFrom(const File& file, std::int64_t offset, std::size_t count) {
  return file.bytes.Read(offset, count);
}

// An open stream's state: stdio buffers above it as it does above a
// descriptor.
struct Cookie {
  std::shared_ptr<File> file;
  std::int64_t position = 0;
  bool append = false;
  std::int64_t limit = 0;
};

// At or past the end the count is 0, which stdio takes as the end of the file.
ssize_t CookieRead(void* opaque, char* buffer, std::size_t size) {
  auto& cookie = *static_cast<Cookie*>(opaque);
  const std::size_t count = cookie.file->bytes.ReadInto(buffer, cookie.position, size);
  cookie.position += static_cast<std::int64_t>(count);
  return static_cast<ssize_t>(count);
}

ssize_t CookieWrite(void* opaque, const char* buffer, std::size_t size) {
  auto& cookie = *static_cast<Cookie*>(opaque);
  // Appending looks up the end at each write, so it lands after bytes that another stream or held
  // file added since, whatever seek came before.
  if (cookie.append) cookie.position = cookie.file->bytes.size();
  const std::size_t written =
      WriteInto(*cookie.file, cookie.position, std::string_view(buffer, size), cookie.limit);
  cookie.position += static_cast<std::int64_t>(written);
  // A short count is the failure; stdio reads errno.
  if (written < size) errno = EFBIG;
  return static_cast<ssize_t>(written);
}

// Moving past the end is allowed and does not change the file; a later write there leaves zeros in
// between. A refused move leaves the position as it was.
int CookieSeek(void* opaque, off64_t* offset, int whence) {
  auto& cookie = *static_cast<Cookie*>(opaque);
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = cookie.position;
      break;
    case SEEK_END:
      base = cookie.file->bytes.size();
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  const std::int64_t target = base + *offset;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  cookie.position = target;
  *offset = target;
  // stdio takes the new position from *offset, so it has to be stored before success is returned.
  return 0;
}

int CookieClose(void* opaque) {
  delete static_cast<Cookie*>(opaque);
  return 0;
}

class MemoryHeldFile final : public HeldFile {
 public:
  // The limit is copied here, so a later Assign to the tree does not change it for files already
  // held.
  MemoryHeldFile(const HostFiles& owner, std::shared_ptr<File> file, std::int64_t limit)
      : HeldFile(owner), file_(std::move(file)), limit_(limit) {}

  bool Linked() const override { return file_->linked; }
  bool Regular() const override { return true; }
  std::int64_t Length() const override { return file_->bytes.size(); }

  std::string ReadAt(std::int64_t offset, std::size_t count) const override {
    return ReadFrom(*file_, offset, count);
  }

  // A write that crosses the limit still stores the part that fits before it is reported: with
  // limit 100, 20 bytes at offset 90 leave 10 written and return false.
  bool WriteAt(std::int64_t offset, std::string_view bytes) const override {
    if (offset < 0) {
      FailWrite(EINVAL);
      return false;
    }
    if (WriteInto(*file_, offset, bytes, limit_) < bytes.size()) {
      FailWrite(EFBIG);
      return false;
    }
    return true;
  }

  // Answers like the disk's: false for a length refused without a report, true when the length was
  // set or the failure has been reported.
  bool Extend(std::int64_t length) const override {
    if (length < 0) return false;
    if (length > limit_) {
      FailWrite(EFBIG);
      return true;
    }
    file_->bytes.Resize(length);
    return true;
  }

  // Unlike Extend, a negative length is reported here too.
  void Resize(std::int64_t length) const override {
    if (length < 0 || length > limit_) {
      FailWrite(length < 0 ? EINVAL : EFBIG);
      return;
    }
    file_->bytes.Resize(length);
  }

 private:
  std::shared_ptr<File> file_;
  std::int64_t limit_;
};

}  // namespace

MemoryTree::MemoryTree(std::filesystem::path root, std::int64_t file_size_limit)
    : root_(std::move(root)), file_size_limit_(file_size_limit) {}

// Makes this tree a deep copy of the other, so later writes in one do not show in the other; root_
// stays. The other must be a different tree, as the entries here are cleared before its own are
// read.
void MemoryTree::Assign(const MemoryTree& other) {
  for (auto& [key, file] : entries_) {
    // Handles still open keep the old File objects and see them as deleted, even where the new
    // tree has a file of the same name.
    if (file) file->linked = false;
  }
  entries_.clear();
  for (const auto& [key, file] : other.entries_) {
    std::shared_ptr<File> copy;
    if (file) copy = std::make_shared<File>(*file);
    // The other map is walked in key order, so each entry belongs at the end and the hint saves a
    // search.
    entries_.emplace_hint(entries_.end(), key, std::move(copy));
  }
  file_size_limit_ = other.file_size_limit_;
}

// A snapshot with copied bytes: a folder maps to nullopt, an empty file to an empty string. The
// root is not listed.
std::map<std::string, std::optional<std::string>> MemoryTree::Contents() const {
  std::map<std::string, std::optional<std::string>> out;
  for (const auto& [key, file] : entries_) {
    out[key] = file ? std::optional<std::string>(
                          file->bytes.Read(0, static_cast<std::size_t>(file->bytes.size())))
                    : std::nullopt;
  }
  return out;
}

// The one lookup the operations build on. It changes nothing and answers with exists and file, or
// with an errno in error; exists with a null file means a folder. A trailing slash is dropped from
// the key but remembered in folder_wanted, so "A/" finds folder A but not a file A.
MemoryTree::Found MemoryTree::Find(std::string_view name) const {
  Found found;
  found.given = name;
  found.normal = IsKey(name);
  if (!found.normal) found.respelt = KeyOf(name);
  found.folder_wanted = !name.empty() && name.back() == '/';
  const std::string_view key = found.key();
  if (key.empty()) {
    found.exists = true;  // the root
    return found;
  }
  // A name that is there is in a folder that is there.
  if (const auto at = entries_.find(key); at != entries_.end()) {
    // A file named as a folder ("NAME/") is not there.
    if (at->second && found.folder_wanted) {
      found.error = ENOTDIR;
      return found;
    }
    found.exists = true;
    found.file = at->second;
    return found;
  }
  // Missing is ENOENT unless the direct parent is a file, as for "F/X" where F is a file: that is
  // ENOTDIR, and it stops Create from making anything there.
  found.error = ENOENT;
  const std::string_view parent = ParentKey(key);
  if (!parent.empty()) {
    const auto up = entries_.find(parent);
    if (up != entries_.end() && up->second) found.error = ENOTDIR;
  }
  return found;
}

// Expects a lookup that found nothing, made on the tree as it is now. On success the new empty
// file is in the map and in file; on an error both are left alone.
int MemoryTree::Create(const Found& found, std::shared_ptr<File>& file) {
  const std::string_view key = found.key();
  if (key.empty()) return EISDIR;  // the root
  if (found.error != ENOENT) return found.error;
  // Missing: made only in a folder that is there, and never as a folder.
  const std::string_view parent = ParentKey(key);
  if (!parent.empty() && entries_.find(parent) == entries_.end()) return ENOENT;
  if (found.folder_wanted) return EISDIR;
  file = std::make_shared<File>();
  entries_.emplace(std::string(key), file);
  return 0;
}

// Drops the name only. The bytes live on while a stream or held file shares them, and linked has
// to be cleared before the entry goes, since the tree cannot reach the File afterwards.
void MemoryTree::Erase(std::string_view key) {
  const auto at = entries_.find(key);
  if (at == entries_.end()) return;
  if (at->second) at->second->linked = false;
  entries_.erase(at);
}

std::filesystem::path MemoryTree::Where(std::string_view name) const {
  return name.empty() ? root_ : root_ / name;
}

HostEntry MemoryTree::Kind(std::string_view name) const {
  const Found found = Find(name);
  if (!found.exists) return HostEntry::kNone;
  return found.file ? HostEntry::kFile : HostEntry::kFolder;
}

// Follows fopen: "r" needs the file, "w" empties or makes it, "a" makes it when missing. On
// failure the answer is null with the reason in errno.
std::FILE* MemoryTree::OpenStream(std::string_view name, const char* how) {
  const bool plus = std::strchr(how, '+') != nullptr;
  Found found = Find(name);
  if (found.exists && !found.file) {
    // A folder opens only for reading on the host, and then reads nothing;
    // no caller opens one so.
    errno = EISDIR;
    return nullptr;
  }
  std::shared_ptr<File> file = found.file;
  switch (how[0]) {
    case 'r':
      if (!found.exists) {
        errno = found.error;
        return nullptr;
      }
      break;
    case 'w':
      if (found.exists) {
        // Empties the shared File instead of replacing it, so others that have it open see the
        // truncation, as on a disk.
        file->bytes.Resize(0);
      } else if (const int error = Create(found, file); error != 0) {
        errno = error;
        return nullptr;
      }
      break;
    case 'a':
      if (!found.exists) {
        if (const int error = Create(found, file); error != 0) {
          errno = error;
          return nullptr;
        }
      }
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  // The raw pointer belongs to the stream once fopencookie succeeds, and CookieClose then frees
  // it. Only when that call fails is it deleted here.
  auto* cookie = new Cookie{std::move(file), 0, how[0] == 'a', file_size_limit_};
  const cookie_io_functions_t io{CookieRead, CookieWrite, CookieSeek, CookieClose};
  // Passes on just the first letter and a "+": "rb+" and "r+b" both become "r+".
  const char mode[] = {how[0], plus ? '+' : '\0', '\0'};
  std::FILE* stream = ::fopencookie(cookie, mode, io);
  if (stream == nullptr) delete cookie;
  return stream;
}

int MemoryTree::Unlink(std::string_view name) {
  const Found found = Find(name);
  if (!found.exists) return found.error;
  if (!found.file) return EISDIR;
  Erase(found.key());
  return 0;
}

// All checks come before the first change, so an error leaves both names as they were. An existing
// target file is replaced.
int MemoryTree::Rename(std::string_view from, std::string_view to) {
  const Found source = Find(from);
  if (!source.exists) return source.error;
  // Only files are renamed here; a folder would have to take all it holds.
  if (!source.file) return EPERM;
  const Found target = Find(to);
  if (target.exists && !target.file) return EISDIR;
  if (!target.exists) {
    if (target.error == ENOTDIR) return ENOTDIR;
    const std::string_view parent = ParentKey(target.key());
    if (!parent.empty() && entries_.find(parent) == entries_.end()) return ENOENT;
  }
  // Two spellings such as "A/./B" and "A/B" are one file. Without this return, the Erase below
  // would delete the very file being renamed.
  if (source.key() == target.key()) return 0;
  Erase(target.key());
  // Taken out directly and not through Erase, which would mark the moved file as deleted for those
  // who have it open.
  entries_.erase(entries_.find(source.key()));
  entries_.insert_or_assign(std::string(target.key()), source.file);
  return 0;
}

int MemoryTree::MakeFolder(std::string_view name) {
  const Found found = Find(name);
  // A folder already there gives 0, as the disk's MakeFolder does; a file of that name gives
  // EEXIST.
  if (found.exists) return found.file ? EEXIST : 0;
  if (found.error == ENOTDIR) return ENOTDIR;
  const std::string_view parent = ParentKey(found.key());
  if (!parent.empty() && entries_.find(parent) == entries_.end()) return ENOENT;
  // The null pointer is what makes the entry a folder.
  entries_.emplace(std::string(found.key()), nullptr);
  return 0;
}

int MemoryTree::RemoveFolder(std::string_view name) {
  const Found found = Find(name);
  if (!found.exists) return found.error;
  // The root has no entry to erase and always stays.
  if (found.key().empty()) return EBUSY;
  if (!found.file) {
    // Only the next key is looked at, so the map's order has to put what a folder holds directly
    // behind it.
    const auto next = entries_.upper_bound(found.key());
    if (next != entries_.end() && Within(next->first, found.key())) return ENOTEMPTY;
  }
  Erase(found.key());
  return 0;
}

int MemoryTree::Resize(std::string_view name, std::int64_t length) {
  const Found found = Find(name);
  if (!found.exists) return found.error;
  if (!found.file) return EISDIR;
  if (length < 0) return EINVAL;
  // Checked before anything changes, so a refused length leaves the file as it was.
  if (length > file_size_limit_) return EFBIG;
  found.file->bytes.Resize(length);
  return 0;
}

// Merges into the target like the disk's copy: missing entries are made, files of the same name
// overwritten. An error on the way, such as a file where a folder is needed, leaves what was
// already copied.
int MemoryTree::CopyFolder(std::string_view from, std::string_view to) {
  const Found source = Find(from);
  if (!source.exists) return source.error;
  if (source.file) return ENOTDIR;
  if (const int error = MakeFolder(to); error != 0) return error;
  const std::string target = KeyOf(to);
  // Taken first: the copy may land inside the folder copied.
  std::vector<std::pair<std::string, std::shared_ptr<File>>> inside;
  for (auto at = entries_.upper_bound(source.key());
       at != entries_.end() && Within(at->first, source.key()); ++at) {
    // Keeps the part of the name below the source: copying "A" to "B" turns "A/X/Y" into "X/Y" and
    // then "B/X/Y". The root's keys have no prefix to cut.
    inside.emplace_back(at->first.substr(source.key().empty() ? 0 : source.key().size() + 1),
                        at->second);
  }
  for (const auto& [rest, file] : inside) {
    const std::string key = target.empty() ? rest : target + "/" + rest;
    const auto there = entries_.find(key);
    if (!file) {
      if (there == entries_.end()) {
        entries_[key] = nullptr;
      } else if (there->second) {
        return EEXIST;
      }
      continue;
    }
    if (there == entries_.end()) {
      // A new File with its own bytes; sharing the pointer would make later writes to one copy
      // show in the other.
      entries_[key] = std::make_shared<File>(*file);
    } else if (!there->second) {
      return EISDIR;
    } else if (there->second != file) {
      // Written over, as the host opens an existing file and truncates it.
      there->second->bytes = file->bytes;
    }
  }
  return 0;
}

// Names directly in the folder, without their path: for "A", "A/X" gives "X" while "A/S/Y" is
// passed over because a slash remains. A missing folder or a file gives an empty list.
std::vector<std::string> MemoryTree::FileNames(std::string_view folder) const {
  const Found found = Find(folder);
  std::vector<std::string> names;
  if (!found.exists || found.file) return names;
  const auto first = found.key().empty() ? entries_.begin() : entries_.upper_bound(found.key());
  for (auto at = first; at != entries_.end() && Within(at->first, found.key()); ++at) {
    const std::string_view rest =
        std::string_view(at->first).substr(found.key().empty() ? 0 : found.key().size() + 1);
    if (at->second && rest.find('/') == std::string_view::npos) names.emplace_back(rest);
  }
  return names;
}

std::unique_ptr<HeldFile> MemoryTree::Hold(const HostFiles& owner, std::string_view name,
                                           HoldAccess access, int& error) {
  const Found found = Find(name);
  std::shared_ptr<File> file = found.file;
  if (found.exists && !file) {
    error = EISDIR;
    return nullptr;
  }
  // Creating empties an existing file in place, so others holding it see that. The other two
  // accesses behave alike here, since these files have no read-only state.
  if (access == HoldAccess::kCreate) {
    if (found.exists) {
      file->bytes.Resize(0);
    } else if (const int failed = Create(found, file); failed != 0) {
      error = failed;
      return nullptr;
    }
  } else if (!found.exists) {
    error = found.error;
    return nullptr;
  }
  return std::make_unique<MemoryHeldFile>(owner, std::move(file), file_size_limit_);
}

HostLock MemoryTree::Lock(std::string_view name) {
  // No other process reaches these files: the lock file is made, as the
  // host makes it, and nothing needs holding.
  const Found found = Find(name);
  std::shared_ptr<File> file;
  // The result is dropped on purpose: a lock file that cannot be made is no failure for the
  // caller.
  if (!found.exists) (void)Create(found, file);
  return HostLock();
}

}  // namespace services
