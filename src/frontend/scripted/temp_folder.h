#pragma once

// Header only, so that the developer tools' tests, which link none of the
// environment, can use it too.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace scripted {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes: the installation folder of a scripted session,
// a test's or a benchmark's scratch space.
class TempFolder {
 public:
  // The folder's name begins with the prefix ("halvo-tools-1a2B3c").
  explicit TempFolder(std::string_view prefix = "halvo") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder " + pattern);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace scripted
