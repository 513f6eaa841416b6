#include "shell/file_commands.h"

#include <array>
#include <string>
#include <vector>

#include "core/system.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "ks5x/program_format.h"
#include "shell/builtins.h"
#include "shell/console_colours.h"

namespace shell {

namespace {

using services::OpenMode;

constexpr std::string_view kDefaultListTarget = "ls.list";
constexpr std::string_view kPathNotFound = "ERROR: Path not found.";
constexpr std::string_view kFileNotFoundText = "ERROR: File not found.";

// cat shows its file in blocks of this size; a CR LF pair is looked for
// within a block only.
constexpr std::size_t kShowBlock = 512;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// ls reads this much of a file to tell a compiled program: the magic, the
// table version it was made for and the signature.
constexpr std::size_t kProgramHeadSize = 8;
constexpr std::size_t kVersionWidth = 2;

// The marker line ls writes before each kind of entry.
constexpr std::string_view kDirMarker = "//*cc09";
constexpr std::array<std::string_view, 3> kFileMarkers = {
    "//*cc07",  // FileKind::kOther
    "//*cc02",  // FileKind::kNewerProgram
    "//*cc10",  // FileKind::kProgram
};
// The order of ls's passes over the files.
constexpr std::array<FileKind, 3> kFilePasses = {FileKind::kProgram, FileKind::kNewerProgram,
                                                 FileKind::kOther};
constexpr std::size_t kMarkerColourWidth = 2;

void PrintError(core::System& sys, std::string_view text) {
  auto& screen = sys.screen();
  screen.SetForeground(kColourLightRed);
  screen.PrintLine(text);
  screen.SetForeground(kColourNormal);
}

// The first count bytes of a host file (all of it for count 0); nothing when
// it does not exist.
std::string ReadHostBytes(core::System& sys, std::string_view path, std::size_t count = 0) {
  auto& files = sys.files();
  if (!files.CanOpenForReading(path)) return {};
  auto file = files.Open(path, OpenMode::kInput);
  return file.Read(count != 0 ? count : static_cast<std::size_t>(file.Length()));
}

// Appends the content of the source path to the open cat file, or reports on
// the spot why it cannot.
void AppendSource(core::System& sys, const std::string& source, services::HostFile& out) {
  auto& files = sys.files();
  const std::int32_t saved = sys.state.CurDir;
  const std::string leaf = hlvfs::WalkPath(sys, source);
  if (leaf == hlvfs::kDirNotFound) {
    PrintError(sys, kPathNotFound);
  } else if (const std::int32_t id = hlvfs::FindEntry(sys, leaf, hlvfs::kFileKind); id == 0) {
    PrintError(sys, kFileNotFoundText);
  } else if (const std::string content = hlvfs::ContentPathOf(id);
             files.CanOpenForReading(content)) {
    auto in = files.Open(content, OpenMode::kInput);
    if (in.Length() > 0) {
      for (std::string chunk = in.Read(hlvfs::kChunkSize); !chunk.empty();
           chunk = in.Read(hlvfs::kChunkSize)) {
        out.Write(chunk);
      }
    }
  }
  sys.state.CurDir = saved;
}

void ShowCatFile(core::System& sys) {
  auto& screen = sys.screen();
  screen.SetForeground(kColourCyan);
  auto in = sys.files().Open(kCatFile, OpenMode::kInput);
  for (std::string block = in.Read(kShowBlock); !block.empty(); block = in.Read(kShowBlock)) {
    std::string shown;
    shown.reserve(block.size());
    for (std::size_t j = 0; j < block.size(); ++j) {
      // A CR LF pair ends the screen line once; a lone CR ends it too (as the
      // console prints byte 13), every other byte is shown as it is.
      shown.push_back(block[j]);
      if (block[j] == kCarriageReturn && j + 1 < block.size() && block[j + 1] == kLineFeed) ++j;
    }
    screen.Print(shown);
  }
  screen.SetForeground(kColourNormal);
  screen.PrintLine("");
}

bool IsMarkerLine(std::string_view line) {
  return line.starts_with(kColourMarker);
}

int MarkerColour(std::string_view line) {
  const std::string_view digits = line.substr(kColourMarker.size(), kMarkerColourWidth);
  int colour = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    colour = colour * 10 + (c - '0');
  }
  return colour;
}

// The kind of every file entry of the listing, read in the listed directory.
std::vector<FileKind> ClassifyFiles(core::System& sys, std::string_view mask,
                                    const std::vector<hlvfs::ListingEntry>& entries) {
  const auto& version = sys.commands[0].version;
  const std::string table_version(version.begin(), version.end());
  const std::int32_t saved = sys.state.CurDir;
  // The names are those of the mask's directory, which may not be CurDir.
  (void)hlvfs::WalkPath(sys, mask);
  std::vector<FileKind> kinds;
  kinds.reserve(entries.size());
  for (const hlvfs::ListingEntry& entry : entries) {
    FileKind kind = FileKind::kOther;
    if (entry.kind == hlvfs::kFileLetter && !entry.name.empty()) {
      const std::int32_t id = hlvfs::FindEntry(sys, entry.name, hlvfs::kFileKind);
      if (id != 0) {
        kind = ClassifyContent(ReadHostBytes(sys, hlvfs::ContentPathOf(id), kProgramHeadSize),
                               table_version);
      }
    }
    kinds.push_back(kind);
  }
  sys.state.CurDir = saved;
  return kinds;
}

void WriteDisplayFile(core::System& sys, std::string_view mask,
                      const std::vector<hlvfs::ListingEntry>& entries) {
  auto out = sys.files().Open(kListDisplayFile, OpenMode::kOutput);
  out.WriteLine(kDirMarker);
  for (const hlvfs::ListingEntry& entry : entries) {
    if (entry.kind == hlvfs::kDirLetter && !entry.name.empty()) out.WriteLine(entry.name);
  }
  const std::vector<FileKind> kinds = ClassifyFiles(sys, mask, entries);
  // Markers go out in every pass, so that each name stands under the colour
  // of its kind; only the names are filtered by the pass.
  int last_marker = -1;
  for (const FileKind pass : kFilePasses) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const hlvfs::ListingEntry& entry = entries[i];
      if (entry.kind != hlvfs::kFileLetter || entry.name.empty()) continue;
      const int kind = static_cast<int>(kinds[i]);
      if (kind != last_marker) {
        out.WriteLine(kFileMarkers[static_cast<std::size_t>(kind)]);
        last_marker = kind;
      }
      if (kinds[i] == pass) out.WriteLine(entry.name);
    }
  }
}

void StoreDisplayFile(core::System& sys, const std::string& target) {
  auto& files = sys.files();
  {
    auto in = files.Open(kListDisplayFile, OpenMode::kInput);
    auto out = files.Open(kListStoreFile, OpenMode::kOutput);
    while (!in.AtEnd()) out.WriteLine(in.ReadLine());
  }
  sys.screen().SetForeground(kColourNormal);
  hlvfs::ImportHostFile(sys, kListStoreFile,
                        target.empty() ? std::string(kDefaultListTarget) : target);
}

void ShowDisplayFile(core::System& sys) {
  auto& screen = sys.screen();
  auto in = sys.files().Open(kListDisplayFile, OpenMode::kInput);
  while (!in.AtEnd()) {
    const std::string line = in.ReadLine();
    if (IsMarkerLine(line)) {
      screen.SetForeground(MarkerColour(line));
    } else {
      screen.PrintLine(line);
    }
  }
  screen.SetForeground(kColourNormal);
  screen.PrintLine("");
}

}  // namespace

FileKind ClassifyContent(std::string_view head, std::string_view table_version) {
  if (!ks5x::IsCompiledProgram(head)) return FileKind::kOther;
  return head.substr(ks5x::kProgramVersionOffset, kVersionWidth) > table_version
             ? FileKind::kNewerProgram
             : FileKind::kProgram;
}

void ConcatFiles(core::System& sys, const text::TokenList& line) {
  auto out = sys.files().Open(kCatFile, OpenMode::kOutput);
  bool redirect = false;
  const int count = ItemCount(line);
  for (int i = 2; i <= count; ++i) {
    const std::string word = GetItem(line, i);
    if (word == kRedirect || redirect) {
      // Every word after ">" receives a full copy; a second ">" is skipped.
      redirect = true;
      out.Close();
      if (word != kRedirect) hlvfs::ImportHostFile(sys, kCatFile, word);
    } else {
      AppendSource(sys, word, out);
    }
  }
  out.Close();
  if (!redirect) ShowCatFile(sys);
}

void ListDirectory(core::System& sys, const text::TokenList& line) {
  const std::string word2 = GetItem(line, 2);
  std::string mask = word2;
  bool mask_omitted = false;
  if (word2.empty() || word2 == kSingleStar) {
    mask = kEverything;
  } else if (word2 == kRedirect) {
    mask = kEverything;
    mask_omitted = true;
  }
  const std::string answer = hlvfs::ListEntries(
      sys, mask, hlvfs::kListAll, std::string(hlvfs::kHostPrefix) + std::string(kListingFile));
  if (answer == hlvfs::kListDirNotFound) {
    // There is no listing of this call to show or store: say so as cat does.
    PrintError(sys, kPathNotFound);
    sys.screen().PrintLine("");
    return;
  }
  const std::vector<hlvfs::ListingEntry> entries =
      hlvfs::ParseListingText(ReadHostBytes(sys, kListingFile));
  WriteDisplayFile(sys, mask, entries);
  if (GetItem(line, 3) == kRedirect || mask_omitted) {
    StoreDisplayFile(sys, GetItem(line, mask_omitted ? 3 : 4));
  } else {
    ShowDisplayFile(sys);
  }
}

}  // namespace shell
