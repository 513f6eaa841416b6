#pragma once

// The installation a ks5x run works in: a temporary folder laid out as a boot
// of HALVO leaves it (host folders, the Halvo folders, the command table, the
// text screen, the extended-memory kit), on the scripted front end with the
// real clock. Host files come in and go out as virtual files of its root.

#include <optional>
#include <string>
#include <string_view>

#include "core/system.h"
#include "frontend/scripted/scripted_frontend.h"
#include "frontend/scripted/temp_folder.h"
#include "services/host.h"

namespace ks5x_tool {

// Keys from the list, no screen to present to, and the time of day of the
// host: the compiler's report is stamped with it as at the prompt.
class ToolFrontend : public scripted::ScriptedFrontend {
 public:
  services::WallTime Now() override;
};

class Workspace {
 public:
  explicit Workspace(services::Machine machine = services::Machine::FromHost());
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  core::System& sys() { return sys_; }
  ToolFrontend& frontend() { return frontend_; }
  services::Screen& screen() { return host_.screen; }

  // Makes (or replaces) the virtual file name at the root with the bytes;
  // false when the store refuses the name.
  [[nodiscard]] bool PutFile(std::string_view name, std::string_view bytes);
  // The bytes of the virtual file at path; nothing when there is none.
  [[nodiscard]] std::optional<std::string> GetFile(std::string_view path);
  // The identifier of the file name at the root, 0 when there is none.
  [[nodiscard]] std::int32_t FileId(std::string_view name);

 private:
  scripted::TempFolder folder_;
  ToolFrontend frontend_;
  services::Host host_;
  core::System sys_;
};

// The bytes of a host file; nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadHostFile(const std::string& path);
// Writes a host file; false when it cannot.
[[nodiscard]] bool WriteHostFile(const std::string& path, std::string_view bytes);

}  // namespace ks5x_tool
