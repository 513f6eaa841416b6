#include "hlvfs/directories.h"

#include "core/system.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace hlvfs {

namespace {

using services::OpenMode;

// The placeholder a file listing starts with; the count overwrites it.
constexpr std::string_view kCountPlaceholder = "....";
constexpr std::size_t kListingCountSize = 4;
static_assert(kCountPlaceholder.size() == kListingCountSize);

// Appends the entries of one list that lie in the current directory and
// match the mask. Answers how many it appended.
int EmitEntries(core::System& sys, std::string_view list_path, char letter, std::string_view mask,
                std::string& out) {
  const ListFile list = ReadListFile(sys, list_path);
  int emitted = 0;
  for (int i = 0; i < list.visible(); ++i) {
    const EntryRecord record = list.Record(i);
    if (record.name.empty() || record.drive != sys.state.CurDrive ||
        record.parent != sys.state.CurDir) {
      continue;
    }
    if (!MatchesNameMask(record.name, mask)) continue;
    out.push_back(letter);
    out.push_back(static_cast<char>(record.name.size()));
    out += record.name;
    ++emitted;
  }
  return emitted;
}

}  // namespace

bool MatchesNameMask(std::string_view name, std::string_view mask) {
  if (mask == "*" || mask == "**") return true;
  const bool left = !mask.empty() && mask.back() == '*';
  const bool right = !mask.empty() && mask.front() == '*';
  if (left && right) return name.find(mask.substr(1, mask.size() - 2)) != std::string_view::npos;
  if (left) return name.starts_with(mask.substr(0, mask.size() - 1));
  if (right) return name.ends_with(mask.substr(1));
  return name == mask;
}

bool IsRefusedName(std::string_view leaf) {
  return leaf.find('>') != std::string_view::npos || leaf.find('<') != std::string_view::npos ||
         leaf.find('|') != std::string_view::npos || leaf == kFileNotFound ||
         leaf.find('"') != std::string_view::npos ||
         // An empty name could never be found, listed or removed again, and a
         // longer one does not fit the record.
         leaf.empty() || leaf.size() > kMaxNameLength;
}

void MakeDir(core::System& sys, std::string_view path) {
  // From the test that the name is free to the new record.
  const auto store_lock = HoldStore(sys);
  const std::int32_t saved = sys.state.CurDir;
  const std::string leaf = WalkPath(sys, path);
  if (leaf != kDirNotFound && FindEntry(sys, leaf, kDirKind) == 0 && !IsRefusedName(leaf)) {
    const std::int32_t id = NewId(sys, kDirKind);
    // The descriptor goes first and the record after it: an interrupted
    // MakeDir leaves no record whose descriptor is missing.
    const std::string descriptor = DescriptorPathOf(id);
    if (sys.files().ReplaceFile(
            descriptor, EncodeDirDescriptor({id, sys.state.CurDir, sys.state.CurDrive, leaf}))) {
      (void)AddRecord(sys, kDirListPath, leaf, id, [&] { sys.files().Kill(descriptor); });
    }
  }
  sys.state.CurDir = saved;
}

std::string ListEntries(core::System& sys, std::string_view mask_path, int kind,
                        std::string_view target) {
  const std::int32_t saved = sys.state.CurDir;
  const std::string mask = WalkPath(sys, mask_path);
  if (mask == kDirNotFound) {
    sys.state.CurDir = saved;
    return std::string(kListDirNotFound);
  }

  // The target is prepared before the lists are read: a virtual target in
  // the listed directory lists itself.
  const bool to_host = target.starts_with(kHostPrefix);
  const bool to_memory = target == kMemoryTarget;
  const std::string host_path(to_host ? target.substr(kHostPrefix.size()) : std::string_view{});
  services::HostFile host_file;
  if (to_host) {
    host_file = sys.files().Open(host_path, OpenMode::kOutput);
    host_file.Write(kCountPlaceholder);
  } else if (!to_memory) {
    NewFile(sys, target);
  }

  // The entries are gathered and written at once: the same bytes as one
  // write per entry, without a host operation for each.
  std::string entries;
  int count = 0;
  if (kind >= kListDirs) {
    count += EmitEntries(sys, kDirListPath, kDirLetter, mask, entries);
    kind -= kListDirs;
  }
  if (kind == kListFiles) count += EmitEntries(sys, kFileListPath, kFileLetter, mask, entries);

  const std::string count_bytes = Int32Bytes(count);
  std::string answer;
  if (to_host) {
    host_file.Write(entries);
    host_file.Close();
    auto file = sys.files().Open(host_path, OpenMode::kBinary);
    file.Seek(1);
    file.Write(count_bytes);
  } else if (to_memory) {
    answer = count_bytes + entries;
  } else {
    // Written whole at the end: the same bytes as the placeholder, the
    // entries and the count written over the placeholder.
    (void)ReplaceVFile(sys, target, count_bytes + entries);
  }
  sys.state.CurDir = saved;
  return answer;
}

std::vector<ListingEntry> ParseListingText(std::string_view listing) {
  std::vector<ListingEntry> entries;
  const std::int32_t count = ReadInt32(listing, 0);
  std::size_t at = kListingCountSize;
  for (std::int32_t i = 0; i < count; ++i) {
    if (at + 2 > listing.size()) break;
    const char kind = listing[at];
    const std::size_t length = static_cast<unsigned char>(listing[at + 1]);
    if (at + 2 + length > listing.size()) break;
    entries.push_back({kind, std::string(listing.substr(at + 2, length))});
    at += 2 + length;
  }
  return entries;
}

bool RemoveDirEntry(core::System& sys, std::string_view name) {
  // The index found must still be the record's when it is removed.
  const auto store_lock = HoldStore(sys);
  const ListFile list = ReadListFile(sys, kDirListPath);
  if (!list.exists) return false;
  const auto index = FindRecordIndex(sys, list, name);
  if (!index) return false;
  const std::int32_t id = list.Record(*index).id;
  RemoveRecordAt(sys, kDirListPath, *index);
  sys.files().Kill(DescriptorPathOf(id));
  return true;
}

}  // namespace hlvfs
