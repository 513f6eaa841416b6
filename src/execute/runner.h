#pragma once

// The script runner: one step of one loaded program, and the end of a
// program. The shell's run loop calls RunKSCMD once for every loaded program
// in each pass.

#include <cstdint>
#include <string_view>

namespace core {
class System;
}

namespace execute {

// What the system's error handler is told while the runner works.
inline constexpr std::string_view kStepMarker = "RunKSCMD";
inline constexpr std::string_view kEndMarker = "CallEndKS";
inline constexpr std::string_view kStepContextStart =
    "Ostrel encountered an error while trying to execute a command in the file '";
inline constexpr std::string_view kStepContextEnd = "'";
inline constexpr std::string_view kEndContext =
    "Ostrel encountered an error while trying to terminate a script.";

// KeyCode values that end every running program: Ctrl+Del and Alt+Del (scan
// codes 147 and 163, times 256).
inline constexpr std::int16_t kCtrlDelKeyCode = static_cast<std::int16_t>(147 * 256);
inline constexpr std::int16_t kAltDelKeyCode = static_cast<std::int16_t>(163 * 256);

// Text colours of the state trace and of everything after it.
inline constexpr int kTraceColour = 14;
inline constexpr int kTextColour = 7;

// When the state trace of a step reaches the screen cells. Each trace clears
// the screen first, so only the last one before the screen is read, shown or
// written can be seen: painting it then looks the same as painting every one.
enum class TracePainting {
  kWhenSeen,   // owed to the screen, painted when it is next read or written
  kEveryStep,  // painted at once (to show that the two look the same)
};

// One step of the program with ProcessNumber process: the state trace, then
// one command fetched through the code window and carried out. The program
// ends instead when it fetches "end", when its fetch position leaves the code
// section, or when an end key was read in the last poll. Nothing happens for
// a process number that names no loaded program.
void RunKSCMD(core::System& sys, int process, TracePainting painting = TracePainting::kWhenSeen);

// RunKSCMD with the trace painted when it is seen: the step the run loop
// takes, as a plain function so that the loop can call it without a wrapper.
void RunStep(core::System& sys, int process);

// Ends the program: its blocks are freed and the last record moves into its
// place, so the loaded programs stay records 0 to nThreads - 1.
void CallEndKS(core::System& sys, int process);

// Clears the screen and shows the fields of the program's record, yellow, at
// once.
void StateTrace(core::System& sys, int process);

}  // namespace execute
