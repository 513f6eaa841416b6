#include "execute/system_variables.h"

#include <array>
#include <cstdint>

#include "core/identity.h"
#include "core/system.h"
#include "execute/values.h"

namespace execute {

namespace {

std::string Number(std::int64_t value) {
  return services::IntegerText(value);
}

// The little-endian bytes of an identifier, unconverted.
std::string RawBytes(std::uint32_t value, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return bytes;
}

using SystemVariable = std::string (*)(const core::System&);

// In the order of the "sys." names: the number of a name is its place here.
constexpr std::array<SystemVariable, 17> kSystemVariables = {
    [](const core::System& s) { return Number(s.display.xRes); },     // 1 xRes
    [](const core::System& s) { return Number(s.display.yRes); },     // 2 yRes
    [](const core::System& s) { return Number(s.display.TXTxRes); },  // 3 TXTxRes
    [](const core::System& s) { return Number(s.display.TXTyRes); },  // 4 TXTyRes
    [](const core::System& s) { return Number(s.display.cRange); },   // 5 cRange
    [](const core::System& s) { return Number(s.display.SVGA); },     // 6 SVGA
    [](const core::System& s) { return Number(s.display.GFX); },      // 7 GFX
    [](const core::System& s) {  // 8 CurDir: the identifier's 4 bytes
      return RawBytes(static_cast<std::uint32_t>(s.state.CurDir), 4);
    },
    [](const core::System& s) {  // 9 CurDrive: the identifier's 4 bytes
      return RawBytes(static_cast<std::uint32_t>(s.state.CurDrive), 4);
    },
    [](const core::System& s) { return RawBytes(s.state.CurUser, 1); },  // 10 CurUser: 1 byte
    [](const core::System& s) { return Number(s.state.nThreads); },      // 11 nThreads
    [](const core::System& s) { return Number(s.state.CPS); },           // 12 CPS
    [](const core::System& s) { return Number(s.state.Reboot); },        // 13 Reboot
    [](const core::System&) { return core::kReleaseBanner; },            // 14 Version
    [](const core::System&) { return std::string(core::kKernelText); },  // 15 Core
    [](const core::System&) { return std::string(kLibraryName); },       // 16 Lib
    // 17 PMode: whether the extended-memory kit is running.
    [](const core::System& s) { return Number(s.state.PMode); },
};

}  // namespace

std::string SystemValue(core::System& sys, int n) {
  if (n < 1 || n > static_cast<int>(kSystemVariables.size())) return {};
  return kSystemVariables[static_cast<std::size_t>(n - 1)](sys);
}

}  // namespace execute
