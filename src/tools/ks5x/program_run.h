#pragma once

// "ks5x run": one program loaded alone into a workspace and stepped by the
// prompt's run loop until it ends, its dsp/shw output written out as text.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace ks5x_tool {

// Exit statuses of a run.
inline constexpr int kRunEnded = 0;         // the program fetched "end"
inline constexpr int kRunNotLoaded = 1;     // it could not be loaded
inline constexpr int kRunStoppedEarly = 2;  // it ran past its code, or an end key stopped it
inline constexpr int kRunStepLimit = 3;     // it was still running after --max-steps steps

struct RunOptions {
  std::string program;             // host path of a source or a compiled program
  std::string keys;                // key notation of key_text.h
  bool mode13 = false;             // the display in mode 13h before the load
  std::optional<std::string> png;  // where the final screen goes
  std::optional<std::uint64_t> max_steps;
};

// Runs the program; what it writes goes to out, a refusal or failure to err
// as one line. Answers the exit status.
[[nodiscard]] int RunProgram(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ks5x_tool
