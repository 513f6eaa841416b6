/*
 * Makes the host folders ARR, HLVFS and TEMP at initialisation and passes the store's stop hook on
 * to hlvfs.
 */
#include "core/initialise.h"

#include "core/system.h"
#include "hlvfs/store.h"

namespace core {

void RunBootSequence(System&) {}

void InitialiseSystem(System& sys) {
  auto& files = sys.files();
  files.MakeFolder("ARR");
  files.MakeFolder("HLVFS");
  files.MakeFolder("TEMP");
}

void StoreStopHook(System& sys) { hlvfs::StoreStopHook(sys); }
void FreeAllExtendedMemory(System&) {}
void ShutdownExtendedMemoryKit(System&) {}

}  // namespace core
