#include "core/initialise.h"

#include "core/system.h"

namespace core {

void RunBootSequence(System&) {}

void InitialiseSystem(System& sys) {
  auto& files = sys.files();
  files.MakeFolder("ARR");
  files.MakeFolder("HLVFS");
  files.MakeFolder("TEMP");
}

void StoreStopHook(System&) {}
void FreeAllExtendedMemory(System&) {}
void ShutdownExtendedMemoryKit(System&) {}

}  // namespace core
