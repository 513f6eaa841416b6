/*
 * Cross-checks the two list files against each other and against the host files beside them,
 * gathering one text line per finding. Run loads the directory and file records first and builds a
 * set of ids for each kind. The record checks then use those sets and the directory records to
 * test parents and to spell out paths, and the last pass compares the host folder's file names
 * with the same sets. All passes append to one shared list of lines, which is handed out at the
 * end.
 */
#include "tools/hlvfs/check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "core/system.h"
#include "hlvfs/store.h"

namespace hlvfs::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHexIdSize = 8;

struct Kind {
  int kind;
  std::string_view list_path;
  std::string_view noun;    // "directory" or "file"
  std::string_view plural;  // "directories" or "files"
};

constexpr Kind kDirs{kDirKind, kDirListPath, "directory", "directories"};
constexpr Kind kFiles{kFileKind, kFileListPath, "file", "files"};

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// Holds the state of one check. Run moves the collected lines out, so an instance serves for a
// single run; CheckStore makes a new one per call.
class Checker {
 public:
  explicit Checker(core::System& sys) : sys_(sys) {}

  std::vector<std::string> Run() {
    const ListFile dir_list = ReadListFile(sys_, kDirListPath);
    const ListFile file_list = ReadListFile(sys_, kFileListPath);
    dirs_ = Records(dir_list, kDirs);
    files_ = Records(file_list, kFiles);
    // Both id sets and dirs_ must be complete before the first check: file records look up their
    // parents among the directories, and Describe walks dirs_ to print a path.
    for (const auto& record : dirs_) dir_ids_.insert(record.id);
    for (const auto& record : files_) file_ids_.insert(record.id);
    CheckRecords(dirs_, kDirs);
    CheckRecords(files_, kFiles);
    CheckHostFiles();
    return std::move(lines_);
  }

 private:
  // The records a reader visits, but only those the file really holds: the
  // rest of a count beyond the file is reported once, not record by record.
  std::vector<EntryRecord> Records(const ListFile& list, const Kind& kind) {
    std::vector<EntryRecord> records;
    if (!list.exists) return records;
    const std::string where(kind.list_path);
    if (list.bytes.size() < kCountSize) {
      Report(where + ": the file is shorter than its count (" + std::to_string(list.bytes.size()) +
             " bytes)");
    } else if (list.count() < 0) {
      Report(where + ": the count " + std::to_string(list.count()) + " is negative");
    } else if (list.count() > list.stored()) {
      Report(where + ": the count says " + std::to_string(list.count()) +
             " records but the file holds " + std::to_string(list.stored()));
    }
    // Reached after a bad count too, so the records that are there still get checked. The smaller
    // of the two numbers keeps Record(i) within what the file holds.
    const int readable = std::min(list.visible(), list.stored());
    for (int i = 0; i < readable; ++i) records.push_back(list.Record(i));
    return records;
  }

  const EntryRecord* DirById(std::int32_t id) const {
    // Where several directories share an id, the first record wins, so paths and loop tests follow
    // that one. The pointer goes into dirs_, which does not change once Run has loaded it.
    const auto found = std::find_if(dirs_.begin(), dirs_.end(),
                                    [id](const EntryRecord& record) { return record.id == id; });
    return found == dirs_.end() ? nullptr : &*found;
  }

  // The path of a directory as its records give it; "?" where the chain
  // breaks, "(loop)" where it comes back on itself.
  std::string DirPath(std::int32_t id) const {
    // Built from the innermost name outwards: for "B" (id 5) in "A" (id 3) at the root, path grows
    // from "B/" to "A/B/" and comes back as ".../A/B/". Id 0 is the root and ends the walk. The
    // seen set guarantees an end on damaged parents as well.
    std::string path;
    std::set<std::int32_t> seen;
    while (id != 0) {
      if (!seen.insert(id).second) return "(loop)/" + path;
      const EntryRecord* record = DirById(id);
      if (record == nullptr) return "?/" + path;
      path = record->name + "/" + path;
      id = record->parent;
    }
    return ".../" + path;
  }

  std::string Describe(const EntryRecord& record, const Kind& kind, int index) const {
    return std::string(kind.noun) + " " + Quoted(DirPath(record.parent) + record.name) + " (" +
           std::string(kind.list_path) + " record " + std::to_string(index) + ", id " +
           HexId(record.id) + ")";
  }

  // Also true for a directory that merely hangs below a loop: with parents 5 to 6, 6 to 7 and 7 to
  // 6, starting at 5 meets 6 twice. A chain that breaks off is no loop; the record whose parent is
  // absent gets its own line.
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

  void CheckRecords(const std::vector<EntryRecord>& records, const Kind& kind) {
    std::map<std::int32_t, int> id_uses;
    // Keyed by drive, parent and name, and filled anew for each kind, so a file and a directory of
    // the same name in one folder do not count as a clash.
    std::map<std::tuple<std::int32_t, std::int32_t, std::string>, int> name_uses;
    for (const auto& record : records) {
      ++id_uses[record.id];
      // Nameless records stay out, or several in one folder would be reported again as sharing the
      // name "".
      if (!record.name.empty()) ++name_uses[{record.drive, record.parent, record.name}];
    }
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
      const EntryRecord& record = records[static_cast<std::size_t>(i)];
      const std::string what = Describe(record, kind, i);
      // An empty name together with id 0 marks an unused slot. It gets this one line and skips the
      // remaining checks, which would only repeat that nothing is there.
      if (record.name.empty() && record.id == 0) {
        Report(std::string(kind.list_path) + " record " + std::to_string(i) +
               " is blank (within the count but never written)");
        continue;
      }
      if (record.name.empty()) Report(what + ": the name is empty, so it can never be found");
      if (record.id == 0) Report(what + ": the id is 0, which only the root may have");
      if (record.parent != 0 && dir_ids_.count(record.parent) == 0) {
        // Tested only when the direct parent is the root or exists, so a record gets either the
        // missing-parent line or the loop line, not both.
        Report(what + ": its parent " + HexId(record.parent) + " does not exist");
      } else if (kind.kind == kDirKind && ParentLoops(record.id)) {
        Report(what + ": its parent chain loops");
      }
      if (kind.kind == kDirKind) {
        CheckDescriptor(record, what);
      } else if (!sys_.files().CanOpenForReading(ContentPathOf(record.id))) {
        Report(what + ": its content file " + ContentPathOf(record.id) + " is missing");
      }
    }
    for (const auto& [id, uses] : id_uses) {
      // Id 0 is left out because the loop above has already reported each such record, as blank or
      // as using the root's id.
      if (uses > 1 && id != 0) {
        Report(std::to_string(uses) + " " + std::string(kind.plural) + " share the id " +
               HexId(id));
      }
    }
    for (const auto& [key, uses] : name_uses) {
      if (uses < 2) continue;
      const auto& [drive, parent, name] = key;
      Report(std::to_string(uses) + " " + std::string(kind.plural) + " are named " + Quoted(name) +
             " in " + Quoted(DirPath(parent)) +
             (drive != 0 ? " on drive " + HexId(drive) : std::string()));
    }
  }

  // Stops at the first obstacle, absent or undecodable, since there is then nothing to compare.
  // Otherwise all differing fields are joined into a single line.
  void CheckDescriptor(const EntryRecord& record, const std::string& what) {
    const std::string path = DescriptorPathOf(record.id);
    if (!sys_.files().CanOpenForReading(path)) {
      Report(what + ": its descriptor " + path + " is missing");
      return;
    }
    auto file = sys_.files().Open(path, services::OpenMode::kInput);
    const auto descriptor = DecodeDirDescriptor(file.Read(static_cast<std::size_t>(file.Length())));
    if (!descriptor) {
      Report(what + ": its descriptor " + path + " is damaged (too short or a wrong magic)");
      return;
    }
    std::string differences;
    // Appends one field, with a comma from the second on, giving for instance: name "A" (the
    // record: "B"). An empty string afterwards means that descriptor and record agree.
    const auto differ = [&differences](std::string field, std::string theirs, std::string ours) {
      differences +=
          (differences.empty() ? "" : ", ") + field + " " + theirs + " (the record: " + ours + ")";
    };
    if (descriptor->id != record.id) differ("id", HexId(descriptor->id), HexId(record.id));
    if (descriptor->parent != record.parent) {
      differ("parent", HexId(descriptor->parent), HexId(record.parent));
    }
    if (descriptor->drive != record.drive) {
      differ("drive", HexId(descriptor->drive), HexId(record.drive));
    }
    if (descriptor->name != record.name)
      differ("name", Quoted(descriptor->name), Quoted(record.name));
    if (!differences.empty()) {
      Report(what + ": its descriptor disagrees with the record: " + differences);
    }
  }

  // Host files named like a content file or a descriptor that no record names.
  void CheckHostFiles() {
    std::error_code ec;
    const fs::path folder = sys_.files().Resolve(std::string(kStoreFolder));
    std::vector<std::string> names;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and so no lines.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting keeps the report the same from run to
    // run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      // Eight digits, a dot and three more characters make 12. Other names, including those with
      // lower-case hex digits, are passed over without a line.
      if (name.size() != kHexIdSize + 4 || name[kHexIdSize] != '.') continue;
      const std::string digits = name.substr(0, kHexIdSize);
      if (!std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); })) {
        continue;
      }
      // Parsed as unsigned because ids are signed 32-bit values: "FFFFFFFE" is 4294967294, too
      // large for a signed parse into 32 bits, and the cast turns it into -2, the form the id sets
      // hold.
      const auto id = static_cast<std::int32_t>(std::stoul(digits, nullptr, 16));
      const std::string extension = name.substr(kHexIdSize);
      const std::string shown = std::string(kStoreFolder) + name;
      // Each extension is matched with its own kind's ids, so a content file whose number belongs
      // only to a directory is still reported.
      if (extension == kContentExtension && file_ids_.count(id) == 0) {
        Report("content file " + shown + " belongs to no file");
      } else if (extension == ".HFD" && dir_ids_.count(id) == 0) {
        Report("descriptor " + shown + " belongs to no directory");
      }
    }
  }

  void Report(std::string line) { lines_.push_back(std::move(line)); }

  core::System& sys_;
  std::vector<EntryRecord> dirs_;
  std::vector<EntryRecord> files_;
  std::set<std::int32_t> dir_ids_;
  std::set<std::int32_t> file_ids_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> CheckStore(core::System& sys) {
  return Checker(sys).Run();
}

}  // namespace hlvfs::tool
