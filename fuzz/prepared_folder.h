#pragma once

// One installation folder for a whole fuzz run, put back before every input
// as it was once prepared: making a fresh folder for every input would cost
// most of the time, and what one input leaves behind must not change how
// the next one runs. Each input gets a fresh front end, host and System on
// the folder, as a boot would have them.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "services/host.h"

namespace fuzz {

class PreparedFolder {
 public:
  // prepare lays the folder out once, on a System of its own.
  PreparedFolder(services::Machine machine, const std::function<void(core::System&)>& prepare)
      : folder_("halvo-fuzz"), machine_(machine) {
    {
      const Run run = Start();
      prepare(*run.sys);
    }
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(root())) {
      const std::string relative = entry.path().lexically_relative(root()).string();
      if (entry.is_directory()) {
        folders_.insert(relative);
      } else {
        std::ifstream in(entry.path(), std::ios::binary);
        files_[relative] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      }
    }
  }

  // A run on the folder as prepared. The members are in the order they must
  // be made (and go in reverse).
  struct Run {
    std::unique_ptr<scripted::ScriptedFrontend> frontend;
    std::unique_ptr<services::Host> host;
    std::unique_ptr<core::System> sys;
  };

  // Puts the folder back as prepared and starts a run on it.
  [[nodiscard]] Run Fresh() {
    Restore();
    return Start();
  }

  const std::filesystem::path& root() const { return folder_.path(); }

 private:
  Run Start() {
    Run run;
    run.frontend = std::make_unique<scripted::ScriptedFrontend>();
    run.host = std::make_unique<services::Host>(*run.frontend, root(), machine_);
    run.frontend->Attach(run.host->screen);
    run.sys = std::make_unique<core::System>(*run.host);
    return run;
  }

  void Restore() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // What the last input made goes; folders first left, then files put back.
    for (auto it = fs::recursive_directory_iterator(root());
         it != fs::recursive_directory_iterator();) {
      const fs::path path = it->path();
      const std::string relative = path.lexically_relative(root()).string();
      const bool known =
          it->is_directory() ? folders_.contains(relative) : files_.contains(relative);
      if (!known) {
        if (it->is_directory()) it.disable_recursion_pending();
        ++it;
        fs::remove_all(path, ec);
      } else {
        ++it;
      }
    }
    for (const std::string& folder : folders_) fs::create_directories(root() / folder, ec);
    for (const auto& [relative, bytes] : files_) {
      std::ofstream out(root() / relative, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) std::abort();
    }
  }

  scripted::TempFolder folder_;
  services::Machine machine_;
  std::set<std::string> folders_;
  std::map<std::string, std::string> files_;
};

}  // namespace fuzz
