#pragma once

// Virtual files for fixtures: put bytes in, read them back, as a user would
// find them through the file system (paths from the current directory, which
// is left as it was).

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/system.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace test_support {

// Makes the virtual file at path (replacing its content) with these bytes.
inline void WriteVFile(core::System& sys, std::string_view path, std::string_view bytes) {
  hlvfs::NewFile(sys, path);
  const auto handle = hlvfs::OpenVFile(sys, path, hlvfs::kEmptyFirst);
  ASSERT_NE(handle, hlvfs::kFileNotFound) << path;
  (void)hlvfs::AppendVFile(sys, bytes, hlvfs::kNoEndCharacter, handle);
}

// A host file of the installation folder, its name folded as the host
// stores it; nothing when it does not exist.
inline std::optional<std::string> HostBytes(const core::System& sys, std::string_view relative) {
  std::string upper(relative);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::ifstream in(sys.host.files.root() / upper, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The id of the entry of that kind at path, 0 when there is none.
inline std::int32_t EntryAt(core::System& sys, std::string_view path, int kind) {
  const std::int32_t saved = sys.state.CurDir;
  const std::string leaf = hlvfs::WalkPath(sys, path);
  const std::int32_t id = leaf == hlvfs::kDirNotFound ? 0 : hlvfs::FindEntry(sys, leaf, kind);
  sys.state.CurDir = saved;
  return id;
}

// The content of the virtual file at path; nothing when there is no such file.
inline std::optional<std::string> ReadVFile(core::System& sys, std::string_view path) {
  const std::int32_t id = EntryAt(sys, path, hlvfs::kFileKind);
  if (id == 0) return std::nullopt;
  return HostBytes(sys, hlvfs::ContentPathOf(id));
}

inline bool DirExists(core::System& sys, std::string_view path) {
  return EntryAt(sys, path, hlvfs::kDirKind) != 0;
}

}  // namespace test_support
