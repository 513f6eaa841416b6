#include <string>

#include "boot/initialise.h"
#include "core/system.h"
#include "core/util.h"
#include "services/basic_number.h"

namespace boot {

namespace {

// Below this much extended memory the banner warns; the boot goes on.
constexpr int kLeastExtendedKb = 384;
constexpr int kLoadingDots = 8;

}  // namespace

std::string MemoryLineText(const services::Machine& machine) {
  if (machine.extended_kb < kLeastExtendedKb) return "Ostrel requires atleast 1 MB of RAM";
  // The first figure is a count nothing ever sets, so it prints as 0. The
  // total is added and printed in 32 bits: a 16-bit sum overflows from 32 MB
  // of memory on and would stop every boot at the crash screen.
  constexpr double kUnsetFigure = 0;
  const std::int32_t total = std::int32_t{machine.base_kb} + machine.extended_kb;
  return services::BasicNumberText(kUnsetFigure) + "k/" + std::to_string(total) + "k";
}

void RunBootSequence(core::System& sys) {
  auto& screen = sys.screen();
  screen.Print("Loading ");
  core::Delay(sys, 1);
  screen.Print("ostrel-" + core::Trim(sys.identity.release.str()));
  for (int dot = 1; dot < kLoadingDots; ++dot) {
    core::Delay(sys, 1);
    screen.Print(".");
  }
  core::Delay(sys, 1);
  screen.PrintLine(".");
  screen.PrintLine("Booting the kernel.");
  core::Delay(sys, 2);
  screen.PrintLine("Console: ");
  screen.PrintLine("");
  core::Delay(sys, 1);
  screen.Print("Memory: ");
  screen.PrintLine(MemoryLineText(sys.host.machine));
  core::Delay(sys, 3);
}

}  // namespace boot
