#pragma once

// One installation folder for a whole fuzz run, kept in memory and put back
// before every input as it was once prepared: what one input leaves behind
// must not change how the next one runs, and a folder on the disk cost most
// of each input in the kernel. Each input gets a fresh front end, host and
// System on the folder, as a boot would have them; everything above the host
// files (the store, the array files, the loader, the compiler) runs as it
// does on the disk.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "services/host.h"
#include "services/host_files_memory.h"

namespace fuzz {

class PreparedFolder {
 public:
  // No host file grows past this: an input that asks for a huge table or
  // swap file is told the disk is full, as a host with a file-size limit
  // tells it, rather than filling the memory.
  static constexpr std::int64_t kFileSizeLimit = std::int64_t{4} << 20;

  // prepare lays the folder out once, on a System of its own.
  explicit PreparedFolder(services::Machine machine,
                          const std::function<void(core::System&)>& prepare)
      : machine_(machine) {
    {
      const Run run = Start();
      prepare(*run.sys);
    }
    prepared_.Assign(*tree_);
  }
  PreparedFolder(const PreparedFolder&) = delete;
  PreparedFolder& operator=(const PreparedFolder&) = delete;

  // A run on the folder as prepared. The members are in the order they must
  // be made (and go in reverse).
  struct Run {
    std::unique_ptr<scripted::ScriptedFrontend> frontend;
    std::unique_ptr<services::Host> host;
    std::unique_ptr<core::System> sys;
  };

  // Puts the folder back as prepared and starts a run on it.
  [[nodiscard]] Run Fresh() {
    tree_->Assign(prepared_);
    return Start();
  }

 private:
  Run Start() {
    Run run;
    run.frontend = std::make_unique<scripted::ScriptedFrontend>();
    run.host = std::make_unique<services::Host>(*run.frontend, services::HostFiles(tree_), machine_);
    run.frontend->Attach(run.host->screen);
    run.sys = std::make_unique<core::System>(*run.host);
    return run;
  }

  services::Machine machine_;
  std::shared_ptr<services::MemoryTree> tree_ =
      std::make_shared<services::MemoryTree>("/halvo-fuzz", kFileSizeLimit);
  services::MemoryTree prepared_;
};

}  // namespace fuzz
