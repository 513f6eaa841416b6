#include "tools/hlvfs/repair.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "core/system.h"
#include "hlvfs/store.h"

namespace hlvfs::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHexIdSize = 8;
constexpr std::string_view kHostDescriptorExtension = ".HFD";
// A directory given its record back gets the context the tool makes
// everything with: the access and owner HALVO leaves after its boot.
constexpr std::uint8_t kRestoredAccess = 12;
constexpr std::uint8_t kRestoredOwner = 0;
constexpr std::uint8_t kRestoredFlags = 0;

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

std::string ReadHost(core::System& sys, std::string_view path) {
  if (!sys.files().CanOpenForReading(path)) return {};
  auto file = sys.files().Open(path, services::OpenMode::kInput);
  return file.Read(static_cast<std::size_t>(std::max<std::int64_t>(0, file.Length())));
}

// One list file as it was read and its records as the repair leaves them.
struct List {
  std::string_view path;
  std::string_view noun;  // "directory" or "file"
  bool exists = false;
  std::string bytes;
  std::vector<EntryRecord> records;
};

using NameKey = std::tuple<std::int32_t, std::int32_t, std::string>;

class Repairer {
 public:
  explicit Repairer(core::System& sys) : sys_(sys) {}

  std::vector<std::string> Run() {
    Load(dirs_);
    Load(files_);
    FindHostFiles();
    GiveSharedIdsTheirOwn(dirs_);
    GiveSharedIdsTheirOwn(files_);
    RestoreDirsFromDescriptors();
    MoveLostEntries();
    RenameSecondNames(dirs_);
    RenameSecondNames(files_);
    MendContents();
    MendDescriptors();
    Write(dirs_);
    Write(files_);
    RemoveStrays();
    return std::move(lines_);
  }

 private:
  // Every record the file holds, blank slots dropped: a count that is
  // negative, too large or too small names the wrong ones, and the records
  // themselves are what the store really has (a removal zeroes the slot it
  // frees, so a slot past a sound count is blank).
  void Load(List& list) {
    list.exists = sys_.files().CanOpenForReading(list.path);
    list.bytes = ReadHost(sys_, list.path);
    const ListFile file{list.exists, list.bytes};
    const int slots = std::min<int>(file.stored(), kMaxRecords);
    int blank_within = 0;
    for (int i = 0; i < slots; ++i) {
      const EntryRecord record = file.Record(i);
      if (record.name.empty() && record.id == 0) {
        if (i < file.visible()) ++blank_within;
        continue;
      }
      list.records.push_back(record);
    }
    if (blank_within > 0) {
      Report(std::string(list.path) + ": dropped " + std::to_string(blank_within) +
             " blank records within the count");
    }
  }

  // The content files and descriptors in the store's host folder, by id.
  void FindHostFiles() {
    std::error_code ec;
    const fs::path folder = sys_.files().Resolve(std::string(kStoreFolder));
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      const std::string name = entry.path().filename().string();
      if (name.size() != kHexIdSize + 4) continue;
      const auto id = ParseHexId(name.substr(0, kHexIdSize));
      if (!id) continue;
      const std::string extension = name.substr(kHexIdSize);
      if (extension == kContentExtension) content_ids_.insert(*id);
      if (extension == kHostDescriptorExtension) descriptor_ids_.insert(*id);
    }
  }

  std::optional<DirDescriptor> Descriptor(std::int32_t id) {
    return DecodeDirDescriptor(ReadHost(sys_, DescriptorPathOf(id)));
  }

  std::set<std::int32_t> Ids(const List& list) const {
    std::set<std::int32_t> ids;
    for (const auto& record : list.records) ids.insert(record.id);
    return ids;
  }

  // An id no record and no host file of the kind has.
  std::int32_t FreshId(int kind) {
    const std::set<std::int32_t> taken = Ids(kind == kDirKind ? dirs_ : files_);
    for (;;) {
      const std::int32_t id = NewId(sys_, kind);
      if (taken.count(id) == 0) return id;
    }
  }

  // Only the first record of an id is ever found by it; a later one (or one
  // with the root's id 0) gets an id of its own. A directory takes back the
  // descriptor that no record names but that names it; a file takes a copy
  // of the content it shared.
  void GiveSharedIdsTheirOwn(List& list) {
    const bool dirs = &list == &dirs_;
    std::set<std::int32_t> seen;
    for (auto& record : list.records) {
      if (record.id != 0 && seen.insert(record.id).second) continue;
      const std::int32_t old_id = record.id;
      std::optional<std::int32_t> own;
      if (dirs) {
        const std::set<std::int32_t> named = Ids(dirs_);
        for (const std::int32_t id : descriptor_ids_) {
          if (named.count(id) != 0) continue;
          const auto descriptor = Descriptor(id);
          if (descriptor && descriptor->name == record.name &&
              descriptor->parent == record.parent && descriptor->drive == record.drive) {
            own = id;
            break;
          }
        }
      }
      record.id = own ? *own : FreshId(dirs ? kDirKind : kFileKind);
      if (!dirs) {
        (void)sys_.files().ReplaceFile(ContentPathOf(record.id),
                                       ReadHost(sys_, ContentPathOf(old_id)));
        content_ids_.insert(record.id);
      }
      seen.insert(record.id);
      Report(std::string(list.noun) + " " + Quoted(record.name) + ": shared the id " +
             HexId(old_id) + ", now has " + HexId(record.id) + " of its own");
    }
  }

  // A directory whose record is gone (a lost or emptied DirList) still has
  // its descriptor, which holds its id, parent, drive and name.
  void RestoreDirsFromDescriptors() {
    const std::set<std::int32_t> named = Ids(dirs_);
    for (const std::int32_t id : descriptor_ids_) {
      if (named.count(id) != 0) continue;
      const auto descriptor = Descriptor(id);
      if (!descriptor) continue;
      if (dirs_.records.size() >= static_cast<std::size_t>(kMaxRecords)) break;
      EntryRecord record;
      record.name = descriptor->name.substr(0, kMaxNameLength);
      record.drive = descriptor->drive;
      record.parent = descriptor->parent;
      record.id = id;
      record.access = kRestoredAccess;
      record.owner = kRestoredOwner;
      record.flags = kRestoredFlags;
      dirs_.records.push_back(record);
      Report("directory " + Quoted(record.name) + " (id " + HexId(id) +
             "): its record was gone; restored from its descriptor");
    }
  }

  const EntryRecord* DirById(std::int32_t id) const {
    const auto found = std::find_if(dirs_.records.begin(), dirs_.records.end(),
                                    [id](const EntryRecord& record) { return record.id == id; });
    return found == dirs_.records.end() ? nullptr : &*found;
  }

  bool ParentLoops(std::int32_t id) const {
    std::set<std::int32_t> seen;
    while (id != 0) {
      if (!seen.insert(id).second) return true;
      const EntryRecord* record = DirById(id);
      if (record == nullptr) return false;
      id = record->parent;
    }
    return false;
  }

  // The recovery folder at the root, made when it is first needed.
  std::int32_t RecoveryId() {
    for (const auto& record : dirs_.records) {
      if (record.parent == 0 && record.drive == 0 && record.name == kRecoveryFolder) {
        return record.id;
      }
    }
    EntryRecord record;
    record.name = std::string(kRecoveryFolder);
    record.id = FreshId(kDirKind);
    record.access = kRestoredAccess;
    record.owner = kRestoredOwner;
    record.flags = kRestoredFlags;
    dirs_.records.push_back(record);
    Report("made .../" + std::string(kRecoveryFolder) + "/ for entries whose folder is gone");
    return record.id;
  }

  void MoveToRecovery(List& list, std::size_t index, std::string_view why) {
    // Made first: making it can grow the directories' records.
    const std::int32_t recovery = RecoveryId();
    EntryRecord& record = list.records[index];
    const std::string_view noun = list.noun;
    record.parent = recovery;
    record.drive = 0;
    Report(std::string(noun) + " " + Quoted(record.name) + " (id " + HexId(record.id) +
           "): " + std::string(why) + "; moved into .../" + std::string(kRecoveryFolder) + "/");
  }

  void MoveLostEntries() {
    for (List* list : {&dirs_, &files_}) {
      for (std::size_t i = 0; i < list->records.size(); ++i) {
        const std::int32_t parent = list->records[i].parent;
        if (parent == 0 || DirById(parent) != nullptr) continue;
        MoveToRecovery(*list, i, "its folder " + HexId(parent) + " is gone");
      }
    }
    // One directory of each loop moves out; the rest of the loop then hangs
    // below it again.
    for (std::size_t i = 0; i < dirs_.records.size(); ++i) {
      if (!ParentLoops(dirs_.records[i].id)) continue;
      MoveToRecovery(dirs_, i, "its parent chain looped");
    }
  }

  // The path of a directory for the report, the root as ".../".
  std::string DirPath(std::int32_t id) const {
    std::string path;
    for (int steps = 0; id != 0 && steps < kMaxRecords; ++steps) {
      const EntryRecord* record = DirById(id);
      if (record == nullptr) break;
      path = record->name + "/" + path;
      id = record->parent;
    }
    return ".../" + path;
  }

  // Only the first entry of a name in a folder is found; a later one is
  // renamed so that it can be reached. A record without a name is named by
  // its id.
  void RenameSecondNames(List& list) {
    std::set<NameKey> taken;
    for (auto& record : list.records) {
      const std::string old_name = record.name;
      if (record.name.empty()) record.name = HexId(record.id);
      std::string name = record.name;
      for (int n = 2; taken.count({record.drive, record.parent, name}) != 0; ++n) {
        const std::string suffix = "~" + std::to_string(n);
        name = record.name.substr(0, kMaxNameLength - suffix.size()) + suffix;
      }
      record.name = name;
      taken.insert({record.drive, record.parent, name});
      if (record.name != old_name) {
        Report(std::string(list.noun) + " " + Quoted(old_name) + " in " +
               Quoted(DirPath(record.parent)) + " (id " + HexId(record.id) + "): renamed " +
               Quoted(record.name) + (old_name.empty() ? "" : ", as the name was taken"));
      }
    }
  }

  void MendContents() {
    for (const auto& record : files_.records) {
      const std::string path = ContentPathOf(record.id);
      if (sys_.files().CanOpenForReading(path)) continue;
      if (!sys_.files().ReplaceFile(path, "")) continue;
      content_ids_.insert(record.id);
      Report("file " + Quoted(DirPath(record.parent) + record.name) + ": its content file " + path +
             " was missing; made empty");
    }
  }

  void MendDescriptors() {
    for (const auto& record : dirs_.records) {
      const DirDescriptor wanted{record.id, record.parent, record.drive, record.name};
      const auto present = Descriptor(record.id);
      if (present && present->id == wanted.id && present->parent == wanted.parent &&
          present->drive == wanted.drive && present->name == wanted.name) {
        continue;
      }
      const std::string path = DescriptorPathOf(record.id);
      if (!sys_.files().ReplaceFile(path, EncodeDirDescriptor(wanted))) continue;
      descriptor_ids_.insert(record.id);
      Report("directory " + Quoted(DirPath(record.parent) + record.name) + ": its descriptor " +
             path + (present ? " disagreed with the record" : " was missing or damaged") +
             "; written anew");
    }
  }

  // The list with its records and a count that says how many there are; it
  // keeps at least its old length, as a list never shrinks.
  void Write(const List& list) {
    std::string bytes = Int16Bytes(static_cast<std::int16_t>(list.records.size()));
    // Each slot is 272 bytes of which the record fills 271; the last slot
    // ends with its record, as AddRecord writes it.
    for (std::size_t i = 0; i < list.records.size(); ++i) {
      if (i > 0) bytes.push_back('\0');
      bytes += EncodeEntryRecord(list.records[i]);
    }
    if (bytes.size() < list.bytes.size()) bytes.resize(list.bytes.size(), '\0');
    if (bytes == list.bytes || (!list.exists && list.records.empty())) return;
    if (!sys_.files().ReplaceFile(list.path, bytes)) return;
    const std::int16_t old_count = ReadInt16(list.bytes, 0);
    if (!list.exists) {
      Report(std::string(list.path) + ": was missing; written with " +
             std::to_string(list.records.size()) + " records");
    } else if (old_count != static_cast<std::int16_t>(list.records.size())) {
      Report(std::string(list.path) + ": count set to " + std::to_string(list.records.size()) +
             " (was " + std::to_string(old_count) + ")");
    }
  }

  // Host files that belong to nothing: the content of a removed file (a
  // removal takes the record first) and descriptors no directory can use.
  void RemoveStrays() {
    const std::set<std::int32_t> files = Ids(files_);
    const std::set<std::int32_t> dirs = Ids(dirs_);
    const auto remove = [&](const std::string& path, std::string_view why) {
      sys_.files().Kill(path);
      Report("removed " + path + ", " + std::string(why));
    };
    for (const std::int32_t id : content_ids_) {
      if (files.count(id) == 0)
        remove(ContentPathOf(id), "a content file that belonged to no file");
    }
    for (const std::int32_t id : descriptor_ids_) {
      if (dirs.count(id) == 0) {
        remove(DescriptorPathOf(id), "a descriptor that belonged to no directory");
      }
    }
  }

  void Report(std::string line) { lines_.push_back(std::move(line)); }

  core::System& sys_;
  List dirs_{kDirListPath, "directory", false, {}, {}};
  List files_{kFileListPath, "file", false, {}, {}};
  std::set<std::int32_t> content_ids_;
  std::set<std::int32_t> descriptor_ids_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> RepairStore(core::System& sys) {
  return Repairer(sys).Run();
}

}  // namespace hlvfs::tool
