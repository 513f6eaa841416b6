/*
 * Builds the state of a booted system directly: host folders first, then the virtual folders, then
 * the command table.
 */
#include "frontend/scripted/installation.h"

#include "core/system.h"
#include "hlvfs/directories.h"
#include "ks5x/command_list.h"

namespace scripted {

void MakeWorkFolders(core::System& sys) {
  for (const char* folder : {"ARR", "HLVFS", "TEMP"}) sys.files().MakeFolder(folder);
}

void PrepareAsBooted(core::System& sys) {
  MakeWorkFolders(sys);
  // The parent Halvo comes before the two folders inside it.
  for (const char* dir : {"Halvo", "Halvo/system", "Halvo/temp"}) hlvfs::MakeDir(sys, dir);
  ks5x::LoadCommandTable(sys.commands);
}

}  // namespace scripted
