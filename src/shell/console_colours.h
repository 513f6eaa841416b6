#pragma once

namespace shell {

// The colours of the 16-colour text palette the shell prints in.
inline constexpr int kColourGreen = 2;        // compiled programs of a newer format
inline constexpr int kColourCyan = 3;         // shown file contents
inline constexpr int kColourNormal = 7;       // light grey
inline constexpr int kColourLightBlue = 9;    // directories, the build line
inline constexpr int kColourLightGreen = 10;  // release banner, runnable programs
inline constexpr int kColourLightRed = 12;    // errors

}  // namespace shell
