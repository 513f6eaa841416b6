#pragma once

namespace core {

class System;

// The text boot banner.
void RunBootSequence(System& sys);
// The system initialisation: host folders, virtual file system, boot screen,
// login and status lines.
void InitialiseSystem(System& sys);

// The stages of the start-up and the shutdown that belong to subsystems still
// being put in place call through here.
void StoreStopHook(System& sys);
void FreeAllExtendedMemory(System& sys);
void ShutdownExtendedMemoryKit(System& sys);

}  // namespace core
