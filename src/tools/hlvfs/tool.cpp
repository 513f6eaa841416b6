/*
 * Turns one command line into one operation on the virtual store inside a host folder. RunTool
 * parses the words into an Invocation, checks the host folders, builds a Store and calls the
 * handler that the command table gives. Handlers bring their arguments into store form with
 * StorePath and look places up through Store, whose helpers move the shared current directory and
 * put it back to the root. Where the result of a change matters, the handlers look at the store
 * again afterwards. Failures travel as exceptions up to RunTool, which turns them into one error
 * line and an exit status.
 */
#include "tools/hlvfs/tool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/errors.h"
#include "core/system.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/host.h"
#include "tools/hlvfs/check.h"
#include "tools/hlvfs/repair.h"
#include "tools/hlvfs/tool_frontend.h"

namespace hlvfs::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    R"(usage: hlvfs [-C DIR] COMMAND [ARGUMENTS]

Reaches the virtual file system of a Halvo installation folder (DIR, by
default the current folder) from the host.

Commands:
  ls [PATH]              list a directory: its directories (marked with a
                         trailing "/"), then its files, one per line
  mkdir PATH             make a directory
  put HOSTFILE PATH      copy a host file ("-": standard input) into a virtual
                         file, which is made or replaced; a PATH ending in "/"
                         keeps the host file's name
  get PATH [HOSTFILE|-]  copy a virtual file out, by default to a host file of
                         its own name, with "-" to standard output
  cat PATH               write a virtual file to standard output
  rm MASK                remove the files matching MASK
  rmdir MASK             remove the directories matching MASK with all they hold
  check [--repair]       report every inconsistency of the store, one per line;
                         with --repair first mend what can be mended (counts,
                         lost folder records, descriptors, entries whose folder
                         is gone, which move into .../Recovered/) and remove
                         content files that belong to nothing, printing each
                         repair

Paths are HLVFS paths: components separated by "/", ".../" for the root and
"../" for the parent; a leading "/" names the root too, and a path without it
starts at the root as well. Names are case-sensitive. The last component of
a MASK may be "left*", "*right", "*center*" or "*".

Exit status: 0 on success, 1 on an error or when check finds an
inconsistency (after --repair: one that is left), 2 on a usage error.
)";

// The context HALVO leaves after its boot, given to everything the tool
// makes; the system folders get the values the boot makes them with.
constexpr std::uint8_t kAccessAfterBoot = 12;     // "00110000"
constexpr std::uint8_t kFlagsAfterBoot = 0;       // "00000000"
constexpr std::uint8_t kUserAfterBoot = 0;        // "00000000"
// The quoted digits of these constants read from the lowest bit up: "11010000" is 1 + 2 + 8 = 11,
// and "00110000" is 4 + 8 = 12.
constexpr std::uint8_t kSystemFolderAccess = 11;  // "11010000"
constexpr std::uint8_t kSystemFolderFlags = 1;    // "10000000"
constexpr std::string_view kSystemFolder = "Halvo";
constexpr std::string_view kSystemSubfolders[] = {"system", "temp"};

constexpr std::string_view kStoreHostFolder = "HLVFS";
constexpr std::string_view kScratchHostFolder = "TEMP";
constexpr std::string_view kAllNames = "**";
// The command table and Check both use this constant, so the word the parser leaves out of its
// count is the word the handler looks for.
constexpr std::string_view kRepairOption = "--repair";

// The host error numbers a run may end with, for the error line.
struct ErrorText {
  int code;
  std::string_view text;
};
constexpr ErrorText kErrorTexts[] = {
    {5, "illegal function call"},   {7, "out of memory"},     {53, "file not found"},
    {54, "bad file mode"},          {57, "device I/O error"}, {61, "disk full"},
    {63, "bad record number"},      {64, "bad file name"},    {70, "permission denied"},
    {75, "path/file access error"}, {76, "path not found"},
};

// A failure of the command: one line on stderr, exit status 1.
struct ToolError {
  std::string message;
};
// A command line the tool does not understand: exit status 2.
struct UsageError {
  std::string message;
};

// A code that is not in the table still gives a usable error line, because the caller prints the
// number beside this text.
std::string_view TextOfError(int code) {
  for (const auto& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return "unexpected error";
}

// "/x" names the root's x as ".../x" does.
std::string StorePath(std::string_view argument) {
  // The slash is kept, so "/a/b" becomes ".../a/b" and a lone "/" becomes ".../", whose leaf is
  // empty. An empty argument stays empty and means the root.
  if (argument.starts_with('/')) return std::string(kRootComponent) + std::string(argument);
  return std::string(argument);
}

struct SplitPath {
  std::string directory;  // up to and with the last "/"; empty for a bare leaf
  std::string leaf;
};

// Cuts at the last slash: "a/b/c" gives "a/b/" and "c", "a/" gives "a/" and an empty leaf, "a"
// gives an empty directory and "a". The two parts joined are the path again.
SplitPath Split(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

// One run on an installation folder: the host surface, the system state with
// the context of a booted HALVO, and the root as the current directory.
class Store {
 public:
  explicit Store(const fs::path& root) : host_(frontend_, root, services::Machine{}), sys_(host_) {
    sys_.state.NewAccess = kAccessAfterBoot;
    sys_.state.NewFlags = kFlagsAfterBoot;
    sys_.state.CurUser = kUserAfterBoot;
    // Directory 0 is the root. The lookups below rely on each call finding the current directory
    // there and leaving it there.
    SetCurDir(sys_, 0);
    SetCurDrive(sys_, 0);
    // New identifiers are drawn from this generator, so it has to be seeded before a handler makes
    // an entry.
    sys_.rnd.Seed(sys_.clock().Timer());
  }

  core::System& sys() { return sys_; }

  // The directory a directory part ("a/b/", or empty for the root) names.
  std::optional<std::int32_t> DirectoryOfPart(const std::string& part) {
    if (part.empty()) return 0;
    const std::string leaf = WalkPath(sys_, part);
    // WalkPath leaves the directory it reached in CurDir, so that is read before the reset. The
    // reset comes before the failure test, so a failed walk also leaves the root current for the
    // next call.
    const std::int32_t reached = sys_.state.CurDir;
    SetCurDir(sys_, 0);
    if (leaf == kDirNotFound) return std::nullopt;
    return reached;
  }

  // FindEntry searches the current directory, which is why it is switched for the one call and put
  // back at once. An answer of 0 means no match, so the root, whose number is also 0, never comes
  // back from here.
  std::optional<std::int32_t> EntryIn(std::int32_t directory, std::string_view name, int kind) {
    SetCurDir(sys_, directory);
    const std::int32_t id = FindEntry(sys_, name, kind);
    SetCurDir(sys_, 0);
    if (id == 0) return std::nullopt;
    return id;
  }

  // The directory a whole path names; "..." and ".." as the last component
  // name the root and the parent here, as they do inside a path.
  std::optional<std::int32_t> DirectoryNamed(const std::string& path) {
    if (path.empty()) return 0;
    // Four forms are told apart: an empty path is the root, "a/" has no leaf and names its
    // directory part, a special last component is walked, and in "a/b" the leaf b is looked up as
    // a directory inside a.
    const SplitPath split = Split(path);
    const auto directory = DirectoryOfPart(split.directory);
    if (!directory) return std::nullopt;
    if (split.leaf.empty()) return directory;
    if (split.leaf == kRootComponent || split.leaf == kParentComponent) {
      // The added slash moves the special component into the directory part, where WalkPath
      // resolves it: "a/.." is walked as "a/../". Looked up as a leaf, it would be taken for the
      // name of an entry.
      return DirectoryOfPart(path + "/");
    }
    return EntryIn(*directory, split.leaf, kDirKind);
  }

  // Asks for the file kind alone, so a directory of that name does not count as a match.
  std::optional<std::int32_t> FileNamed(const std::string& path) {
    const SplitPath split = Split(path);
    const auto directory = DirectoryOfPart(split.directory);
    if (!directory) return std::nullopt;
    return EntryIn(*directory, split.leaf, kFileKind);
  }

  // The directory part must exist and the leaf must be a name an entry may
  // have (and one a path can reach again).
  std::int32_t RequireNewPlace(const std::string& path, std::string_view argument) {
    // The path has already been through StorePath, while argument is the text as typed and serves
    // the messages only.
    const SplitPath split = Split(path);
    const auto directory = DirectoryOfPart(split.directory);
    if (!directory) throw ToolError{"no such directory: " + std::string(argument)};
    if (split.leaf.empty()) throw ToolError{"no name given: " + std::string(argument)};
    // kDirNotFound is what WalkPath answers for a failed walk, so an entry of that name could be
    // mistaken for a failure. The root and parent components are walked by path lookups, so an
    // entry named like them could not be reached.
    if (IsRefusedName(split.leaf) || split.leaf == kDirNotFound || split.leaf == kRootComponent ||
        split.leaf == kParentComponent) {
      throw ToolError{"not a name an entry may have: \"" + split.leaf + "\""};
    }
    return *directory;
  }

  // Gets the listing as text in memory and parses it. A missing directory and a mask without
  // matches both give an empty list, so a caller that must tell them apart calls DirectoryOfPart
  // first.
  std::vector<ListingEntry> List(const std::string& mask_path, int kind) {
    const std::string listing = ListEntries(sys_, mask_path, kind, kMemoryTarget);
    if (listing == kListDirNotFound) return {};
    return ParseListingText(listing);
  }

  std::string ReadHost(const std::string& path) {
    auto file = sys_.files().Open(path, services::OpenMode::kInput);
    return file.Read(static_cast<std::size_t>(file.Length()));
  }

 private:
  // The order of these three members matters: host_ is built on frontend_ and sys_ on host_, and
  // they are destroyed in the reverse order. Moving one would hand a constructor an object that
  // does not exist yet.
  ToolFrontend frontend_;
  services::Host host_;
  core::System sys_;
};

// The removals list into scratch files of the host folder TEMP, which a
// HALVO that has shut down does not leave behind: it is made for the command
// and taken away again.
class ScratchFolder {
 public:
  explicit ScratchFolder(core::System& sys) : sys_(sys) {
    // Only a folder made here is marked for removal; a TEMP that was already there is left in
    // place.
    if (!sys_.files().FolderExists(kScratchHostFolder)) {
      sys_.files().MakeFolder(kScratchHostFolder);
      made_ = true;
    }
  }
  // As a destructor this also runs when the removal throws, so the folder made for the command
  // does not outlast a failed one.
  ~ScratchFolder() {
    if (made_) sys_.files().RemoveFolder(kScratchHostFolder);
  }
  // A copy would carry made_ along and remove the same folder a second time.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  core::System& sys_;
  bool made_ = false;
};

std::string ReadHostFileOutside(const std::string& name) {
  if (name == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  // Tested before opening, because on Linux a stream can open a folder and fails only when it is
  // read, which would look like an empty file.
  if (fs::is_directory(name, ec)) throw ToolError{"cannot read host file " + name + ": a folder"};
  std::ifstream in(name, std::ios::binary);
  if (!in) throw ToolError{"cannot read host file " + name + ": " + std::strerror(errno)};
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ToolError{"cannot read host file " + name + ": " + std::strerror(errno)};
  return data;
}

// Written beside the target first and renamed, so that a failed write leaves
// no half-written host file.
void WriteHostFileOutside(const std::string& name, const std::string& data) {
  // The suffix goes onto the whole name, so the partial file lies in the target's own folder and
  // the rename need not cross file systems.
  const std::string partial = name + ".hlvfs-partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError{"cannot write host file " + name + ": " + std::strerror(errno)};
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing writes out what is still buffered, so a full disk may show only here. The stream is
    // therefore tested after the close and not just after the write.
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(partial, ec);
      throw ToolError{"cannot write host file " + name + ": " + std::strerror(errno)};
    }
  }
  std::error_code ec;
  // The rename replaces an existing target, so until this step the old host file keeps its
  // content.
  fs::rename(partial, name, ec);
  if (ec) {
    fs::remove(partial, ec);
    throw ToolError{"cannot write host file " + name + ": " + ec.message()};
  }
}

// Tries the argument as a directory, then as a mask, then as a file, so a directory wins over a
// file of the same name. A file prints just its leaf, and a mask without matches prints nothing
// and still succeeds.
int Ls(Store& store, const std::vector<std::string>& operands, std::ostream& out) {
  const std::string argument = operands.empty() ? std::string() : operands[0];
  const std::string path = StorePath(argument);
  std::string mask_path;
  if (store.DirectoryNamed(path)) {
    mask_path = path.empty() || path.ends_with('/') ? path : path + "/";
    mask_path += kAllNames;
  } else if (Split(path).leaf.find('*') != std::string::npos) {
    // List answers a missing directory with an empty list, so without this test a mistyped
    // directory would look like a mask that matches nothing.
    if (!store.DirectoryOfPart(Split(path).directory)) {
      throw ToolError{"no such directory: " + argument};
    }
    mask_path = path;
  } else if (store.FileNamed(path)) {
    out << Split(path).leaf << '\n';
    return kExitOk;
  } else {
    throw ToolError{"no such file or directory: " + argument};
  }
  for (const auto& entry : store.List(mask_path, kListAll)) {
    out << entry.name << (entry.kind == kDirLetter ? "/" : "") << '\n';
  }
  return kExitOk;
}

int MkDir(Store& store, const std::vector<std::string>& operands, std::ostream&) {
  const std::string path = StorePath(operands[0]);
  const std::int32_t directory = store.RequireNewPlace(path, operands[0]);
  const std::string leaf = Split(path).leaf;
  // Only directories are looked for, so a file of the same name does not stop the command at this
  // point.
  if (store.EntryIn(directory, leaf, kDirKind)) {
    throw ToolError{"already exists: " + operands[0]};
  }
  auto& sys = store.sys();
  // This is empty as long as the system folder does not exist, and then no subfolder can qualify
  // below.
  const auto halvo = store.EntryIn(0, kSystemFolder, kDirKind);
  // The place counts as well as the name: "Halvo" at the root and "Halvo/temp" get the system
  // values, while "a/temp" is an ordinary directory.
  bool system_folder = directory == 0 && leaf == kSystemFolder;
  for (const auto sub : kSystemSubfolders) {
    if (halvo && directory == *halvo && leaf == sub) system_folder = true;
  }
  if (system_folder) {
    // MakeDir takes no attributes as arguments; the new directory gets them from this shared
    // state, so they must be set before the call.
    sys.state.NewAccess = kSystemFolderAccess;
    sys.state.NewFlags = kSystemFolderFlags;
  }
  MakeDir(sys, path);
  // Put back at once, since the state belongs to the whole run and a later entry would otherwise
  // get the system values.
  sys.state.NewAccess = kAccessAfterBoot;
  sys.state.NewFlags = kFlagsAfterBoot;
  // Success is judged by whether the entry can now be found, since nothing MakeDir may answer is
  // looked at.
  if (!store.EntryIn(directory, leaf, kDirKind)) {
    throw ToolError{"could not make " + operands[0] + " (is the store writable?)"};
  }
  return kExitOk;
}

int Put(Store& store, const std::vector<std::string>& operands, std::ostream&) {
  const std::string& host_name = operands[0];
  std::string path = StorePath(operands[1]);
  // Completes a directory target with the host file's own name: "put notes/a.txt docs/" writes
  // "docs/a.txt". Standard input has no name to lend, so it needs a full path.
  if (path.empty() || path.ends_with('/')) {
    if (host_name == "-") throw ToolError{"give the virtual file a name: " + operands[1]};
    path += fs::path(host_name).filename().string();
  }
  (void)store.RequireNewPlace(path, operands[1]);
  // Read only after the target has been accepted, so a bad path is reported before standard input
  // is consumed. The whole content is held in memory from here on.
  const std::string data = ReadHostFileOutside(host_name);

  // The new content is written whole beside the old and renamed over it (a
  // new file's content before its record): a write that fails leaves the old
  // file whole, or no entry for a new one, and no content file without one.
  if (!ReplaceVFile(store.sys(), path, data)) {
    throw ToolError{"could not make " + operands[1] + " (is the store writable?)"};
  }
  return kExitOk;
}

int Get(Store& store, const std::vector<std::string>& operands, std::ostream& out) {
  const std::string path = StorePath(operands[0]);
  if (!store.FileNamed(path)) throw ToolError{"no such file: " + operands[0]};
  auto& sys = store.sys();
  const std::string content_path = HostPathOf(sys, path);
  // An entry and its content file are separate things: FileNamed has found the entry, but the host
  // file behind it can still be absent.
  if (!sys.files().CanOpenForReading(content_path)) {
    throw ToolError{"the content file " + content_path + " of " + operands[0] +
                    " is missing (see hlvfs check)"};
  }
  const std::string data = store.ReadHost(content_path);
  // The default is chosen before the test for "-", so a virtual file that is itself named "-" also
  // goes to standard output unless a host name is given.
  std::string target = Split(path).leaf;
  if (operands.size() > 1) target = operands[1];
  if (target == "-") {
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    return kExitOk;
  }
  // The default target comes from the store, where a name can be one that no host file may have. A
  // target given by hand passes the same test.
  if (target.empty() || target == "." || target == ".." || target == kRootComponent ||
      target.find('\0') != std::string::npos) {
    throw ToolError{"give a host file name for " + operands[0]};
  }
  WriteHostFileOutside(target, data);
  return kExitOk;
}

int Cat(Store& store, const std::vector<std::string>& operands, std::ostream& out) {
  // With "-" as the target, Get takes its standard output branch and returns before it could write
  // a host file.
  return Get(store, {operands[0], "-"}, out);
}

int Rm(Store& store, const std::vector<std::string>& operands, std::ostream&) {
  std::string mask_path = StorePath(operands[0]);
  if (mask_path.empty() || mask_path.ends_with('/')) mask_path += kAllNames;
  if (!store.DirectoryOfPart(Split(mask_path).directory)) {
    throw ToolError{"no such directory: " + operands[0]};
  }
  if (store.List(mask_path, kListFiles).empty()) throw ToolError{"no file matches " + operands[0]};
  {
    // The inner block ends the scratch folder's life before the store is listed again.
    ScratchFolder scratch(store.sys());
    RemoveFiles(store.sys(), mask_path);
  }
  // The second listing decides about success, as nothing RemoveFiles may answer is looked at. A
  // file that still matches the mask makes the command fail.
  if (!store.List(mask_path, kListFiles).empty()) {
    throw ToolError{"could not remove every file matching " + operands[0] +
                    " (is the store writable?)"};
  }
  return kExitOk;
}

int RmDir(Store& store, const std::vector<std::string>& operands, std::ostream&) {
  std::string mask_path = StorePath(operands[0]);
  // "rmdir a/" names the directory a, as on the host.
  if (mask_path.size() > 1 && mask_path.ends_with('/')) mask_path.pop_back();
  // The root cannot slip through: "/" arrives as ".../", has just lost its slash, and its leaf is
  // now the root component, which is refused below. "a//" loses one slash only and is refused for
  // its empty leaf.
  const SplitPath split = Split(mask_path);
  if (!store.DirectoryOfPart(split.directory)) {
    throw ToolError{"no such directory: " + operands[0]};
  }
  if (split.leaf.empty() || split.leaf == kRootComponent || split.leaf == kParentComponent) {
    throw ToolError{"will not remove " + operands[0] + ": name the directories to remove"};
  }
  if (store.List(mask_path, kListDirs).empty()) {
    throw ToolError{"no directory matches " + operands[0]};
  }
  {
    ScratchFolder scratch(store.sys());
    RemoveDirTree(store.sys(), mask_path);
  }
  // Lists with the same mask as before the removal, so a directory that is left over, even if
  // partly emptied, makes the command fail and is named in the message.
  const auto left = store.List(mask_path, kListDirs);
  if (!left.empty()) {
    throw ToolError{"could not remove the whole tree of \"" + left.front().name +
                    "\": the store is damaged there or not writable (see hlvfs check)"};
  }
  return kExitOk;
}

int Check(Store& store, const std::vector<std::string>& operands, std::ostream& out) {
  if (std::find(operands.begin(), operands.end(), kRepairOption) != operands.end()) {
    // RepairStore answers its lines only when it has finished, so a repair that throws midway
    // prints none of them.
    for (const auto& line : RepairStore(store.sys())) out << "repaired: " << line << '\n';
  }
  // The check runs anew after a repair, so the exit status tells what is left and not what was
  // found at first.
  const auto lines = CheckStore(store.sys());
  for (const auto& line : lines) out << line << '\n';
  return lines.empty() ? kExitOk : kExitFailed;
}

using Handler = int (*)(Store&, const std::vector<std::string>&, std::ostream&);

struct Command {
  std::string_view name;
  std::size_t min_operands;
  std::size_t max_operands;
  // ParseArguments has checked the operand count against the limits above, which is why handlers
  // may index operands up to their minimum without a test.
  Handler run;
  // The one option word the command takes among its operands, if any; it is
  // handed on but not counted.
  std::string_view option = {};
};

constexpr Command kCommands[] = {
    {"ls", 0, 1, &Ls},       {"mkdir", 1, 1, &MkDir},
    {"put", 2, 2, &Put},     {"get", 1, 2, &Get},
    {"cat", 1, 1, &Cat},     {"rm", 1, 1, &Rm},
    {"rmdir", 1, 1, &RmDir}, {"check", 0, 0, &Check, kRepairOption},
};

struct Invocation {
  std::string folder = ".";
  bool help = false;
  // Points into the constant kCommands table, so an Invocation can be copied freely. It stays null
  // when help is asked for before a command is named.
  const Command* command = nullptr;
  std::vector<std::string> operands;
};

[[nodiscard]] Invocation ParseArguments(const std::vector<std::string>& args) {
  Invocation invocation;
  std::size_t i = 0;
  // Stops at the first command word. The increment still runs after that pass, so i then stands on
  // the first operand. A repeated -C replaces the earlier folder.
  for (; i < args.size() && invocation.command == nullptr; ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      invocation.help = true;
      return invocation;
    }
    if (arg == "-C") {
      if (i + 1 >= args.size()) throw UsageError{"-C needs a folder"};
      invocation.folder = args[++i];
      continue;
    }
    if (arg.starts_with('-')) throw UsageError{"unknown option " + arg};
    for (const auto& command : kCommands) {
      if (command.name == arg) invocation.command = &command;
    }
    if (invocation.command == nullptr) throw UsageError{"unknown command " + arg};
  }
  if (invocation.command == nullptr) throw UsageError{"no command given"};
  // After the command, words with a leading "-" are handed on as operands, which lets "-" stand
  // for standard input or output. A help word still wins, wherever it stands.
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      invocation.help = true;
      return invocation;
    }
    invocation.operands.push_back(args[i]);
  }
  const Command& command = *invocation.command;
  const auto options = static_cast<std::size_t>(
      std::count(invocation.operands.begin(), invocation.operands.end(), command.option));
  // "check --repair" has 1 operand and 1 option, so 0 count, which fits its limits of 0 and 0. For
  // a command without an option, the count above has matched empty operands; these must stay
  // counted, or an empty path argument would vanish from the total.
  const std::size_t operands = invocation.operands.size() - (command.option.empty() ? 0 : options);
  if (operands < command.min_operands || operands > command.max_operands) {
    throw UsageError{"wrong number of arguments for " + std::string(command.name)};
  }
  return invocation;
}

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Invocation invocation = ParseArguments(args);
    if (invocation.help) {
      out << kUsage;
      return kExitOk;
    }
    // With an error code, a folder that cannot be examined gives the plain message below instead
    // of a file system exception.
    std::error_code ec;
    if (!fs::is_directory(invocation.folder, ec)) {
      throw ToolError{"no installation folder: " + invocation.folder};
    }
    // Tested before the Store is built, so a folder without a store is turned down before the
    // system is started on it.
    if (!fs::is_directory(fs::path(invocation.folder) / std::string(kStoreHostFolder), ec)) {
      throw ToolError{invocation.folder + " is no installation folder: it has no " +
                      std::string(kStoreHostFolder) + " folder"};
    }
    Store store(invocation.folder);
    const int status = invocation.command->run(store, invocation.operands, out);
    // Output that did not reach its file (standard output on a full disk)
    // is no success.
    if (!out.flush()) throw ToolError{"cannot write the output"};
    return status;
  } catch (const UsageError& error) {
    err << "hlvfs: " << error.message << " (see hlvfs --help)\n";
    return kExitUsage;
  } catch (const ToolError& error) {
    err << "hlvfs: " << error.message << '\n';
    return kExitFailed;
  } catch (const core::CrashError& error) {
    // The number is printed along with the text, so codes missing from the table can still be told
    // apart.
    err << "hlvfs: host error " << error.code << " (" << TextOfError(error.code) << ")\n";
    return kExitFailed;
  } catch (const std::bad_alloc&) {
    err << "hlvfs: out of memory\n";
    return kExitFailed;
  }
}

}  // namespace hlvfs::tool
