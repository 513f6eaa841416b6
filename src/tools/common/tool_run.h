#pragma once

// The screen side of a tool run that SEGPEEL and CODEPICK share: the banner,
// the options, the input file's checks and the save steps with their
// "done!" / "error!" lines.

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "tools/common/code_output.h"
#include "tools/common/command_line.h"

namespace tools {

inline constexpr int kToolFailure = 1;

// What a tool calls its input and what it does with it.
struct InputTexts {
  std::string_view missing;  // "You must specify an object file!"
  std::string_view kind;     // "Object file", in the not-found and unreadable lines
  std::string_view label;    // "Object File: ", before the input's name
  std::string_view action;   // "Ripping segment data from object file..."
};

struct ToolScreens {
  std::span<const std::string_view> banner;
  std::span<const std::string_view> help;
  InputTexts input;
};

// Where the opening of a run ended: with the command line when the tool goes
// on to read its input, or with the exit status it ends with.
struct RunOpening {
  CommandLine line;
  bool go_on = false;
  int exit_status = 0;
};

// Where the start of a run ended: with the command line and the input's bytes
// when the tool goes on, or with the exit status it ends with.
struct RunStart {
  CommandLine line;
  std::optional<Bytes> input;
  int exit_status = 0;
};

void PrintLines(std::ostream& screen, std::span<const std::string_view> lines);
[[nodiscard]] std::string Quoted(std::string_view name);

// The banner, then help or the input's checks, the file lines and the
// action text (left open for "done!").
[[nodiscard]] RunOpening OpenRun(std::string_view tail, const ToolProfile& profile,
                                 const ToolScreens& screens, std::ostream& screen);

// Completes the action line when the input cannot be read, and says so.
void ReportUnreadableInput(std::ostream& screen, const InputTexts& input, const std::string& file);

// OpenRun, then the input read whole.
[[nodiscard]] RunStart StartRun(std::string_view tail, const ToolProfile& profile,
                                const ToolScreens& screens, std::ostream& screen);

// "Saving ..." then save(); "done!" or "error!" and the line naming the file
// that could not be written.
[[nodiscard]] bool SaveStep(std::ostream& screen, std::string_view what, const std::string& file,
                            const std::function<bool()>& save);

}  // namespace tools
