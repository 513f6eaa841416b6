#pragma once

#include <string>

#include "services/host.h"

namespace core {
class System;
}

namespace boot {

// The text boot banner: the loading line with its dots, the kernel, console
// and memory lines, 15 seconds of waiting in all.
void RunBootSequence(core::System& sys);
// What the memory line shows after "Memory: ": the first figure, "k/", the
// total of base and extended memory and "k"; or the warning for a machine
// with too little extended memory.
[[nodiscard]] std::string MemoryLineText(const services::Machine& machine);

// The system initialisation: host folders, virtual file system, boot screen,
// login and status lines.
void InitialiseSystem(core::System& sys);

// The shutdown's stages that belong to the store and the memory kit.
void StoreStopHook(core::System& sys);
void FreeAllExtendedMemory(core::System& sys);
void ShutdownExtendedMemoryKit(core::System& sys);

}  // namespace boot
