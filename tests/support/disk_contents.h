#pragma once

// What a host folder holds, in the form the memory tree reports its own:
// every path below the folder, a folder as no bytes, a file as its bytes.
// Tests compare the two to show the memory store leaves what the disk does.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace test_support {

using FolderContents = std::map<std::string, std::optional<std::string>>;

inline FolderContents DiskContents(const std::filesystem::path& root) {
  FolderContents out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_directory()) {
      out[name] = std::nullopt;
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

}  // namespace test_support
