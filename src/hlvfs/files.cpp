#include "hlvfs/files.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/system.h"
#include "hlvfs/directories.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/held_files.h"
#include "services/host_errors.h"
#include "services/same_bytes.h"

namespace hlvfs {

namespace {

using services::OpenMode;

constexpr std::size_t kHandleIdSize = 8;
constexpr std::size_t kHandleFixedSize = 9;  // the id and the mode digit
constexpr std::size_t kHandleSizeAt = 9;
constexpr std::size_t kHandleNumberSize = 8;
constexpr char kModeDigit = '1';
constexpr std::int64_t kFirstPosition = 1;
static_assert(kHandleFixedSize + 2 * kHandleNumberSize == kHandleSize);

// The listing mask that matches every name.
constexpr std::string_view kAllNames = "**";
constexpr int kHighestCharacter = 255;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A handle names its content file by its first 8 characters; anything else
// ("FNF", a cut text) names none, and nothing is written for it.
bool NamesContent(std::string_view handle) {
  return handle.size() >= kHandleFixedSize &&
         std::all_of(handle.begin(), handle.begin() + kHandleIdSize, IsHexDigit);
}

std::string ContentPathOfHandle(std::string_view handle) {
  return ContentPathOf(ParseHexId(handle.substr(0, kHandleIdSize)).value_or(0));
}

VFileHandle BuildHandle(std::string_view head, std::int64_t size, std::int64_t position) {
  return std::string(head.substr(0, kHandleFixedSize)) + HexId(static_cast<std::int32_t>(size)) +
         HexId(static_cast<std::int32_t>(position));
}

std::string ReadHostFile(core::System& sys, std::string_view path) {
  auto file = sys.files().Open(path, OpenMode::kInput);
  return file.Read(static_cast<std::size_t>(file.Length()));
}

std::vector<ListingEntry> ListInto(core::System& sys, std::string_view mask, int kind,
                                   std::string_view scratch) {
  if (ListEntries(sys, mask, kind, std::string(kHostPrefix) + std::string(scratch)) ==
      kListDirNotFound) {
    return {};
  }
  return ParseListingText(ReadHostFile(sys, scratch));
}

// Removes the record of the directory leaf, named name, from the current
// directory, if it really is that directory's record.
bool RemoveRecordOf(core::System& sys, std::string_view name, std::int32_t leaf) {
  const ListFile list = ReadListFile(sys, kDirListPath);
  const auto index = FindRecordIndex(sys, list, name);
  if (!index || list.Record(*index).id != leaf) return false;
  return RemoveDirEntry(sys, name);
}

// Makes the file leaf in the current directory with the content data: the
// content file is written whole first and the record added after it, so
// that an interrupted creation leaves either nothing or the whole file, and
// never a record without its content. False when the leaf names no new file
// or a write failed.
bool CreateFile(core::System& sys, std::string_view leaf, std::string_view data) {
  if (leaf == kDirNotFound || FindEntry(sys, leaf, kFileKind) != 0 || IsRefusedName(leaf)) {
    return false;
  }
  const std::int32_t id = NewId(sys, kFileKind);
  const std::string content_path = ContentPathOf(id);
  if (!sys.files().ReplaceFile(content_path, data)) return false;
  return AddRecord(sys, kFileListPath, leaf, id, [&] { sys.files().Kill(content_path); });
}

// Removes the tree of the directory name in base, depth first. The walk keeps
// the directories it came through: a subdirectory already on that way (a loop
// in the records), a descriptor that does not lead back to the directory the
// walk came from, or a record that cannot be removed ends the walk, so that it
// neither runs for ever nor climbs out of the tree.
void RemoveTree(core::System& sys, std::int32_t base, std::string_view name) {
  sys.state.CurDir = base;
  const std::int32_t top = FindEntry(sys, name, kDirKind);
  if (top == 0 || top == base) return;
  std::vector<std::int32_t> way{base, top};
  sys.state.CurDir = top;
  while (way.size() > 1) {
    const auto subdirs = ListInto(sys, kAllNames, kListDirs, kSubdirListPath);
    if (!subdirs.empty()) {
      const std::int32_t child = FindEntry(sys, subdirs.front().name, kDirKind);
      if (child == 0 || std::find(way.begin(), way.end(), child) != way.end()) return;
      way.push_back(child);
      sys.state.CurDir = child;
      continue;
    }
    RemoveFiles(sys, kAllNames);
    const std::int32_t leaf = sys.state.CurDir;
    const std::string leaf_name =
        DecodeEntryPlace(EntryById(sys, leaf, kDirKind)).value_or(EntryPlace{}).name;
    ParentDir(sys);
    if (sys.state.CurDir != way[way.size() - 2]) return;
    if (!RemoveRecordOf(sys, leaf_name, leaf)) return;
    way.pop_back();
  }
}

}  // namespace

std::int64_t HandleSize(std::string_view handle) {
  if (handle.size() < kHandleSizeAt + kHandleNumberSize) return 0;
  const std::string digits(handle.substr(kHandleSizeAt, kHandleNumberSize));
  if (!std::all_of(digits.begin(), digits.end(), IsHexDigit)) return 0;
  return static_cast<std::int64_t>(std::stoul(digits, nullptr, 16));
}

void NewFile(core::System& sys, std::string_view path) {
  const auto store_lock = HoldStore(sys);
  const std::int32_t saved = sys.state.CurDir;
  (void)CreateFile(sys, WalkPath(sys, path), {});
  sys.state.CurDir = saved;
}

namespace {

// Gives the file at path these bytes, making it when missing; an existing
// file's content file is written by write_existing. Finding the file and
// making it when missing are one step: two writers of one new name make one
// file.
template <typename WriteExisting>
bool WriteWholeVFile(core::System& sys, std::string_view path, std::string_view data,
                     WriteExisting write_existing) {
  const auto store_lock = HoldStore(sys);
  const std::int32_t saved = sys.state.CurDir;
  const std::string leaf = WalkPath(sys, path);
  bool written = false;
  if (leaf != kDirNotFound) {
    const std::int32_t id = FindEntry(sys, leaf, kFileKind);
    written = id != 0 ? write_existing(ContentPathOf(id)) : CreateFile(sys, leaf, data);
  }
  sys.state.CurDir = saved;
  return written;
}

}  // namespace

bool ReplaceVFile(core::System& sys, std::string_view path, std::string_view data) {
  return WriteWholeVFile(sys, path, data, [&](const std::string& content_path) {
    // A file that holds these bytes already (a program compiled again from
    // the same source) is left as it is: a crash can take nothing from it,
    // and a new file renamed over it would make the host free the old one's
    // blocks, on a disk mounted with discard a trim waited for (about half a
    // millisecond).
    return services::HoldsExactly(sys.files(), content_path, data) ||
           sys.files().ReplaceFile(content_path, data);
  });
}

bool OverwriteVFile(core::System& sys, std::string_view path, std::string_view data) {
  return WriteWholeVFile(sys, path, data, [&](const std::string& content_path) {
    bool written = false;
    const int failure = sys.files().Collect(
        [&] { written = services::RewriteInPlace(sys.files(), content_path, data); });
    // A content file that is missing or may not be written goes the ordinary
    // way, which reports what is wrong; a write that failed is reported as it
    // would have been.
    if (failure != 0) {
      sys.files().Fail(failure);
      return false;
    }
    return written || sys.files().ReplaceFile(content_path, data);
  });
}

VFileHandle OpenVFile(core::System& sys, std::string_view path, int mode) {
  const std::int32_t saved = sys.state.CurDir;
  const std::string leaf = WalkPath(sys, path);
  if (leaf == kDirNotFound) {
    sys.state.CurDir = saved;
    return std::string(kFileNotFound);
  }
  const std::int32_t id = FindEntry(sys, leaf, kFileKind);
  sys.state.CurDir = saved;
  if (id == 0) return std::string(kFileNotFound);
  const std::string content_path = ContentPathOf(id);
  if (mode == kEmptyFirst) {
    auto emptied = sys.files().Open(content_path, OpenMode::kOutput);
  }
  auto content = sys.files().Open(content_path, OpenMode::kAppend);
  return BuildHandle(HexId(id) + kModeDigit, content.Length(), kFirstPosition);
}

VFileHandle AppendVFile(core::System& sys, std::string_view data, int end,
                        const VFileHandle& handle) {
  if (!NamesContent(handle)) return handle;
  auto content = sys.files().Open(ContentPathOfHandle(handle), OpenMode::kAppend);
  content.Write(data);
  if (end > kHighestCharacter) {
    core::HandleError(sys, services::err::kIllegalFunctionCall);
  } else if (end >= 0) {
    content.Write(std::string(1, static_cast<char>(end)));
  }
  return BuildHandle(handle, content.Length(), content.Position());
}

VFileHandle WriteVFileAt(core::System& sys, std::string_view data, std::int64_t position,
                         const VFileHandle& handle) {
  if (!NamesContent(handle)) return handle;
  auto content = sys.files().Open(ContentPathOfHandle(handle), OpenMode::kBinary);
  content.Seek(position);
  content.Write(data);
  return BuildHandle(handle, content.Length(), content.Position());
}

void RemoveFiles(core::System& sys, std::string_view mask_path) {
  const auto store_lock = HoldStore(sys);
  const std::int32_t saved = sys.state.CurDir;
  std::string full(mask_path);
  if (full.ends_with('/')) full += kAllNames;
  const std::string mask = WalkPath(sys, full);
  if (mask != kDirNotFound) {
    const std::string scratch = std::string(kScratchFolder) + RandomHex(sys, 8);
    for (const auto& entry : ListInto(sys, mask, kListFiles, scratch)) {
      const std::string content_path = ContentPathOf(FindEntry(sys, entry.name, kFileKind));
      // The record goes before its content: an interrupted removal leaves a
      // content file that belongs to nothing, never a file without content.
      const ListFile list = ReadListFile(sys, kFileListPath);
      if (list.exists) {
        if (const auto index = FindRecordIndex(sys, list, entry.name)) {
          RemoveRecordAt(sys, kFileListPath, *index);
        }
      }
      // Made first, so that the deletion cannot fail.
      { auto content = sys.files().Open(content_path, OpenMode::kOutput); }
      sys.files().Kill(content_path);
    }
    sys.files().Kill(scratch);
  }
  sys.state.CurDir = saved;
}

void RemoveDirTree(core::System& sys, std::string_view mask_path) {
  // The walk's scratch files in TEMP have fixed names, shared by every
  // remover of the store, and it reads the lists it then changes.
  const auto store_lock = HoldStore(sys);
  const std::int32_t saved = sys.state.CurDir;
  const auto listed = ListInto(sys, mask_path, kListDirs, kTreeListPath);
  const std::string leaf = WalkPath(sys, mask_path);
  if (leaf != kDirNotFound) {
    const std::int32_t base = sys.state.CurDir;
    for (const auto& entry : listed) RemoveTree(sys, base, entry.name);
  }
  sys.files().Kill(kTreeListPath);
  sys.files().Kill(kSubdirListPath);
  sys.state.CurDir = saved;
}

void ImportHostFile(core::System& sys, std::string_view host_path, std::string_view virtual_path,
                    const ChunkCallback& on_chunk) {
  if (HostFileExists(sys, host_path) == 0) return;
  // The chunks are gathered and the content replaced whole: the same bytes
  // as one append per chunk, and a failed write leaves the old content.
  std::string content;
  {
    auto source = sys.files().Open(host_path, OpenMode::kInput);
    while (!source.AtEnd()) {
      const std::string chunk = source.Read(kChunkSize);
      if (chunk.empty()) break;
      content += chunk;
      if (on_chunk) on_chunk(chunk.size());
    }
  }
  (void)ReplaceVFile(sys, virtual_path, content);
}

void CopyHostFile(core::System& sys, std::string_view source, std::string_view target,
                  const ChunkCallback& on_chunk) {
  if (HostFileExists(sys, source) == 0) return;
  auto out = sys.files().Open(target, OpenMode::kOutput);
  auto in = sys.files().Open(source, OpenMode::kInput);
  // Moved in large blocks, which cost a transfer each where chunks cost a
  // transfer and a look at the length each; the callback still hears of
  // every chunk, as a copy chunk by chunk tells them.
  for (;;) {
    const std::string block = in.Read(kCopyBlockSize);
    if (block.empty()) break;
    out.Write(block);
    if (on_chunk) {
      for (std::size_t at = 0; at < block.size(); at += kChunkSize) {
        on_chunk(std::min(kChunkSize, block.size() - at));
      }
    }
  }
}

}  // namespace hlvfs
