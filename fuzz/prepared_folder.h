#pragma once

// One installation folder for a whole fuzz run, put back before every input
// as it was once prepared: making a fresh folder for every input would cost
// most of the time, and what one input leaves behind must not change how
// the next one runs. Each input gets a fresh front end, host and System on
// the folder, as a boot would have them.
//
// The folders are watched (inotify), so that only what an input touched is
// put back: an input changes a few files, and rewriting every file of the
// folder cost more than most inputs. When the changes cannot be told (the
// watch could not be set, its queue overflowed, a prepared folder itself
// went or came) everything is put back and the watch set anew.

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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
    Watch();
  }
  PreparedFolder(const PreparedFolder&) = delete;
  PreparedFolder& operator=(const PreparedFolder&) = delete;
  ~PreparedFolder() {
    if (watch_ >= 0) ::close(watch_);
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
  static constexpr std::uint32_t kWatchedEvents = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                                  IN_MOVE_SELF;

  Run Start() {
    Run run;
    run.frontend = std::make_unique<scripted::ScriptedFrontend>();
    run.host = std::make_unique<services::Host>(*run.frontend, root(), machine_);
    run.frontend->Attach(run.host->screen);
    run.sys = std::make_unique<core::System>(*run.host);
    return run;
  }

  // Watches the root and every prepared folder; without a watch every
  // restore puts everything back.
  void Watch() {
    if (watch_ >= 0) ::close(watch_);
    watched_.clear();
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) return;
    std::set<std::string> all = folders_;
    all.insert("");
    for (const std::string& folder : all) {
      const int id = ::inotify_add_watch(watch_, (root() / folder).c_str(), kWatchedEvents);
      if (id < 0) {
        ::close(watch_);
        watch_ = -1;
        return;
      }
      watched_[id] = folder;
    }
  }

  // The paths (from the root) that something touched since the last call,
  // or nothing when that cannot be told.
  std::optional<std::set<std::string>> Touched() {
    if (watch_ < 0) return std::nullopt;
    std::set<std::string> touched;
    bool untold = false;
    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(watch_, buffer, sizeof buffer);
      if (got <= 0) break;  // drained (EAGAIN)
      for (const char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        const auto folder = watched_.find(event->wd);
        if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0 ||
            folder == watched_.end() || event->len == 0) {
          untold = true;
          continue;
        }
        const std::string name(event->name);  // NUL-padded
        const std::string relative = folder->second.empty() ? name : folder->second + "/" + name;
        // A prepared folder removed, renamed or made again loses its watch.
        if (folders_.contains(relative)) untold = true;
        touched.insert(relative);
      }
    }
    if (untold) return std::nullopt;
    return touched;
  }

  void Restore() {
    namespace fs = std::filesystem;
    const std::optional<std::set<std::string>> touched = Touched();
    if (!touched) {
      RestoreAll();
      Watch();
      return;
    }
    std::error_code ec;
    for (const std::string& relative : *touched) {
      const auto prepared = files_.find(relative);
      // What the input made goes (a folder with all it holds).
      if (prepared == files_.end() || fs::is_directory(root() / relative, ec)) {
        fs::remove_all(root() / relative, ec);
      }
      if (prepared != files_.end()) Put(prepared->first, prepared->second);
    }
    // The puts themselves were watched.
    (void)Touched();
  }

  void RestoreAll() {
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
    for (const auto& [relative, bytes] : files_) Put(relative, bytes);
  }

  void Put(const std::string& relative, const std::string& bytes) {
    std::ofstream out(root() / relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
  }

  scripted::TempFolder folder_;
  services::Machine machine_;
  std::set<std::string> folders_;
  std::map<std::string, std::string> files_;
  int watch_ = -1;                      // the inotify instance
  std::map<int, std::string> watched_;  // each watch's folder, from the root
};

}  // namespace fuzz
