// Fuzz target for the virtual file system on damaged store files: the input
// is parsed as a listing, and it also becomes the file list, the directory
// list and a path, which is then walked, looked up and listed. Everything
// must stay in bounds and end.
//
// Input layout: two bytes each for the lengths of the file list and the
// directory list (little-endian, cut to what there is), the two lists, and
// the path (the rest).

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "core/system.h"
#include "frontend/scripted/installation.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace {

std::string_view Take(std::string_view& rest, std::size_t length) {
  const std::string_view part = rest.substr(0, length);
  rest.remove_prefix(part.size());
  return part;
}

std::size_t LengthOf(std::string_view& rest) {
  const std::string_view two = Take(rest, 2);
  std::size_t length = 0;
  for (std::size_t i = 0; i < two.size(); ++i)
    length |= std::size_t{static_cast<std::uint8_t>(two[i])} << (8 * i);
  return length;
}

void PutHostFile(const scripted::Session& session, std::string_view relative,
                 std::string_view bytes) {
  std::ofstream out(session.root / relative, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  (void)hlvfs::ParseListingText(rest);

  const std::size_t file_length = LengthOf(rest);
  const std::size_t dir_length = LengthOf(rest);
  const std::string_view file_list = Take(rest, file_length);
  const std::string_view dir_list = Take(rest, dir_length);
  const std::string path(rest);

  // One installation folder for the whole run: a fresh one per input would
  // cost most of the time.
  static scripted::Session session(services::Machine{640, 1024});
  core::System sys(session.host);
  scripted::MakeWorkFolders(sys);
  PutHostFile(session, hlvfs::kFileListPath, file_list);
  PutHostFile(session, hlvfs::kDirListPath, dir_list);

  const std::string listing = hlvfs::ListEntries(sys, path, hlvfs::kDirKind, "InHLVCore");
  (void)hlvfs::ParseListingText(listing);
  (void)hlvfs::ListEntries(sys, path, hlvfs::kFileKind, "InHLVCore");
  const std::int32_t saved = sys.state.CurDir;
  const std::string leaf = hlvfs::WalkPath(sys, path);
  if (leaf != hlvfs::kDirNotFound) {
    for (const int kind : {hlvfs::kFileKind, hlvfs::kDirKind}) {
      const std::int32_t id = hlvfs::FindEntry(sys, leaf, kind);
      (void)hlvfs::EntryById(sys, id, kind);
    }
  }
  sys.state.CurDir = saved;
  (void)hlvfs::HostPathOf(sys, path);
  return 0;
}
