#pragma once

#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "shell/run_shell.h"
#include "text/split_line.h"

namespace core {
class System;
}

namespace shell {

// Host work files of the built-in commands.
inline constexpr std::string_view kHelpFile = "TEMP/help.msg";
inline constexpr std::string_view kCatFile = "TEMP/cat.cat";
inline constexpr std::string_view kListingFile = "TEMP/LS.lst";
inline constexpr std::string_view kListDisplayFile = "TEMP/ls.ls";
inline constexpr std::string_view kListStoreFile = "TEMP/ls.lst";

// Virtual files the shell writes and shows.
inline constexpr std::string_view kShellHelpPath = ".../Halvo/Shell.help";
inline constexpr std::string_view kCompilerReportPath = compiler::kReportPath;

// The words the file commands treat specially: the redirection, and the
// mask "**" that a lone "*" stands for.
inline constexpr std::string_view kRedirect = ">";
inline constexpr std::string_view kEverything = "**";
inline constexpr std::string_view kSingleStar = "*";

// A line of the form "//*cc" and two digits sets the colour of what follows
// when a listing is displayed.
inline constexpr std::string_view kColourMarker = "//*cc";

// Runs the built-in command word 1 of the line names, comparing exactly. A
// word that names none does nothing.
void DispatchBuiltin(core::System& sys, const text::TokenList& line, const ShellHooks& hooks);

// The help text as written to the help file: lines ended by CR LF, the last
// one without.
[[nodiscard]] std::string HelpText();

}  // namespace shell
