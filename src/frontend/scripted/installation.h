#pragma once

// Installation folders for tests, benchmarks and fuzz targets that start a
// subsystem without a whole boot.

namespace core {
class System;
}

namespace scripted {

// The host work folders a boot makes: ARR, HLVFS and TEMP, empty.
void MakeWorkFolders(core::System& sys);

// What a boot leaves for the prompt, without the boot pictures and the user
// list: the work folders, the virtual folders Halvo, Halvo/system and
// Halvo/temp, and the command table.
void PrepareAsBooted(core::System& sys);

}  // namespace scripted
