#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"

namespace hlvfs_test {

// A fresh installation folder with the host folders a boot makes, a system on
// it, and byte access to the host files behind the store.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : sys(session.host) {
    sys.files().MakeFolder("HLVFS");
    sys.files().MakeFolder("TEMP");
    sys.files().MakeFolder("ARR");
    sys.state.NewAccess = 12;
    sys.state.NewFlags = 0;
    sys.state.CurUser = 0;
  }

  std::filesystem::path HostPath(std::string_view relative) {
    return sys.files().Resolve(relative);
  }

  bool HostHas(std::string_view relative) {
    std::error_code ec;
    return std::filesystem::exists(HostPath(relative), ec);
  }

  std::string HostBytes(std::string_view relative) {
    std::ifstream in(HostPath(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void PutHostBytes(std::string_view relative, std::string_view bytes) {
    std::ofstream out(HostPath(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  void RemoveHost(std::string_view relative) {
    std::error_code ec;
    std::filesystem::remove(HostPath(relative), ec);
  }

  // The number of host files in a host folder.
  int HostFileCount(std::string_view folder) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath(folder), ec)) {
      (void)entry;
      ++count;
    }
    return count;
  }

  // The identifier of a directory or file a path names from the root.
  std::int32_t IdOf(std::string_view path, int kind) {
    const std::int32_t saved = sys.state.CurDir;
    sys.state.CurDir = 0;
    const std::string leaf = hlvfs::WalkPath(sys, path);
    const std::int32_t id = leaf == hlvfs::kDirNotFound ? 0 : hlvfs::FindEntry(sys, leaf, kind);
    sys.state.CurDir = saved;
    return id;
  }
  std::int32_t DirId(std::string_view path) { return IdOf(path, hlvfs::kDirKind); }
  std::int32_t FileId(std::string_view path) { return IdOf(path, hlvfs::kFileKind); }

  // Makes a file at path (from the root) holding content.
  void MakeFile(std::string_view path, std::string_view content) {
    const std::int32_t saved = sys.state.CurDir;
    sys.state.CurDir = 0;
    hlvfs::NewFile(sys, path);
    auto handle = hlvfs::OpenVFile(sys, path, hlvfs::kEmptyFirst);
    handle = hlvfs::AppendVFile(sys, content, hlvfs::kNoEndCharacter, handle);
    sys.state.CurDir = saved;
  }

  void MakeDirs(std::initializer_list<std::string_view> paths) {
    for (const auto path : paths) hlvfs::MakeDir(sys, path);
  }

  // The names a kind-3 listing of a directory gives, "D:" or "F:" before each.
  std::string Names(std::string_view mask_path) {
    std::string out;
    for (const auto& entry : hlvfs::ParseListingText(
             hlvfs::ListEntries(sys, mask_path, hlvfs::kListAll, hlvfs::kMemoryTarget))) {
      if (!out.empty()) out += ' ';
      out += std::string(1, entry.kind) + ":" + entry.name;
    }
    return out;
  }

  scripted::Session session;
  core::System sys;
};

// Little-endian bytes for expected file contents, written out here rather
// than taken from the code under test.
inline std::string Le16(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
inline std::string Le32(std::uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
          static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
}

}  // namespace hlvfs_test
