#pragma once

// The keys a scripted run types to get through the boot to the prompt. A
// fresh installation asks for the root user (name, password, the password
// again); every later start, and every start after a reboot, asks for a
// login (name, password).
//
//   session.frontend.Type(scripted::FirstBootKeys());
//   session.frontend.TypeLine("reboot");
//   session.frontend.Type(scripted::LoginKeys());
//   session.frontend.TypeLine("exit");

#include <string>
#include <string_view>

namespace scripted {

inline constexpr std::string_view kRootName = "root";
inline constexpr std::string_view kRootPassword = "halvo";

// The first run's answers; each character is one key, "\r" is Enter.
[[nodiscard]] inline std::string FirstBootKeys(std::string_view name = kRootName,
                                               std::string_view password = kRootPassword) {
  std::string keys;
  keys.append(name).append("\r");
  keys.append(password).append("\r");
  keys.append(password).append("\r");
  return keys;
}

// One login attempt.
[[nodiscard]] inline std::string LoginKeys(std::string_view name = kRootName,
                                           std::string_view password = kRootPassword) {
  std::string keys;
  keys.append(name).append("\r");
  keys.append(password).append("\r");
  return keys;
}

}  // namespace scripted
