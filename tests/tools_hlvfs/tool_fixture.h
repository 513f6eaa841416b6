#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "tools/hlvfs/tool.h"

namespace hlvfs_tool_test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every byte value, then some more so that the file spans several chunks.
inline std::string AllBytes() {
  std::string out;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) out.push_back(static_cast<char>((b + round) & 0xFF));
  }
  return out;
}

// An installation folder with its HLVFS folder; the tool runs on it in the
// process, and a system on the same folder looks at (or damages) the store.
class ToolTest : public ::testing::Test {
 public:
  ToolTest() : sys(session.host) {
    sys.files().MakeFolder("HLVFS");
    sys.state.NewAccess = 12;
  }

  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", session.root.string()});
    return RunBare(args);
  }

  static Result RunBare(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Result result;
    result.status = hlvfs::tool::RunTool(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  fs::path Host(std::string_view relative) { return sys.files().Resolve(relative); }

  // The bytes of the store's host files, to show a failed command changed
  // nothing.
  std::string StoreSnapshot() {
    std::string all;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(Host("HLVFS"))) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) all += name.filename().string() + "=" + ReadFile(name) + ";";
    return all;
  }

  std::int32_t IdOf(std::string_view path, int kind) {
    sys.state.CurDir = 0;
    const std::string leaf = hlvfs::WalkPath(sys, path);
    const std::int32_t id = leaf == hlvfs::kDirNotFound ? 0 : hlvfs::FindEntry(sys, leaf, kind);
    sys.state.CurDir = 0;
    return id;
  }

  // The record of the entry a path names.
  hlvfs::EntryRecord RecordOf(std::string_view path, int kind) {
    const std::int32_t id = IdOf(path, kind);
    const hlvfs::ListFile list = hlvfs::ReadListFile(sys, hlvfs::ListPathOf(kind));
    for (int i = 0; i < list.visible(); ++i) {
      if (list.Record(i).id == id) return list.Record(i);
    }
    return {};
  }

  scripted::Session session;
  core::System sys;
};

}  // namespace hlvfs_tool_test
