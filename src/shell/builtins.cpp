/*
 * Runs the shell's built-in commands: DispatchBuiltin compares the first word of a split command
 * line with a table and calls the handler found there. Handlers share one signature and read their
 * arguments from the line by position, the command word being item 1. The work on directories and
 * files goes to hlvfs and the file commands, while compiling and editing go through the caller's
 * hooks. Help and compile show their text by passing a cat command line to RunShell, so the hooks
 * travel along with each call.
 */
#include "shell/builtins.h"

#include <array>

#include "core/identity.h"
#include "core/system.h"
#include "core/util.h"
#include "hlvfs/directories.h"
#include "hlvfs/files.h"
#include "hlvfs/paths.h"
#include "hlvfs/store.h"
#include "services/basic_number.h"
#include "shell/console_colours.h"
#include "shell/file_commands.h"

namespace shell {

namespace {

using services::OpenMode;

// Name of the copy that help with a redirect makes when no target follows.
constexpr std::string_view kDefaultHelpTarget = "Shell.help";
constexpr std::string_view kProgramExtension = ".ks5";

// The help lines after the banner line, as the system has always shown them
// (the trailing space of the cat line included).
constexpr std::array<std::string_view, 22> kHelpLines = {
    "",
    "Command list:",
    "clear . . . . . . . . . . . . Clear screen",
    "help                          Displays this information",
    "md [dir]. . . . . . . . . . . Make directory, creates the directory [dir]",
    "rd [dir]                      Remove directory [dir] and all content",
    "rf [file] . . . . . . . . . . Remove file using [file] as mask",
    "edit [file]                   Start the built in editor, open [file] at launch",
    "cat [source]. . . . . . . . . Display content of [source] on screen. ",
    "                              [source] may be multiple files separated by space,",
    "                              filenames containing spaces are enclosed in",
    "                              quotation marks",
    "cat [source] > [target]       Copy [source] to [target] overwriting [target].",
    "                              Both [source] and [target] may be multiple files",
    "                              separated by space, filenames containing spaces are",
    "                              enclosed in quotation marks",
    "ls [mask] . . . . . . . . . . List content of current directory by using [mask]",
    "                              ('*right', 'left*', '*center*', '*')",
    "ver                           Display current version information",
    "cd [dir]. . . . . . . . . . . Change dir to [dir] ('...' or '/' to root)",
    "compile [source] [executable] Type 'compile' for a detailed explanation.",
    "exit                          Exit Halvo",
};
// Starts with a space because HelpText joins it straight onto the release banner.
constexpr std::string_view kHelpBannerTail = " built in command prompt help.";

constexpr std::string_view kCompileSyntax = "Syntax: compile source [executable]";
constexpr std::string_view kCompileSyntaxNote =
    "  If [executable] is not used the output will be to source.ks5x";

// The cd forms below are single words with no space. "cd.." matches kCdParent, whereas "cd .." has
// "cd" as its first word and is walked as a path.
constexpr std::string_view kCdPrefix = "cd";
constexpr std::string_view kCdRootSlash = "cd/";
constexpr std::string_view kCdRootDots = "cd...";
constexpr std::string_view kCdParent = "cd..";
constexpr std::string_view kCdShow = "cd.";
constexpr std::string_view kCdNotFound = "Path not found.";

// Builds a command line for RunShell. It shares its name with the cat handler further down; the
// parameter lists tell them apart, and in the table the Command type selects the handler.
std::string CatCommand(std::string_view path) {
  return "cat " + std::string(path);
}

// rd and rf take a lone "*" as everything; a "*" inside a longer mask stays.
std::string RemovalMask(const std::string& word) {
  return word == kSingleStar ? std::string(kEverything) : word;
}

void ClearScreen(core::System& sys, const text::TokenList&, const ShellHooks&) {
  sys.screen().Cls();
}

// A source that is missing or made of spaces only prints the syntax and compiles nothing.
// Otherwise the compile hook runs first and the report is shown after it, since the hook has to
// finish before there is a result to read. Both ways end by setting the normal text colour.
void CompileCommand(core::System& sys, const text::TokenList& line, const ShellHooks& hooks) {
  auto& screen = sys.screen();
  const std::string source = GetItem(line, 2);
  if (source.find_first_not_of(' ') == std::string::npos) {
    screen.PrintLine(kCompileSyntax);
    screen.PrintLine(kCompileSyntaxNote);
  } else {
    std::string output = GetItem(line, 3);
    if (output.empty()) output = source + std::string(kProgramExtension);
    if (hooks.compile_script) hooks.compile_script(sys, source, output);
    RunShell(sys, CatCommand(kCompilerReportPath), hooks);
  }
  screen.SetForeground(kColourNormal);
}

void ShowHelp(core::System& sys, const text::TokenList& line, const ShellHooks& hooks) {
  {
    // The inner block ends the life of the output file before ImportHostFile reads the same host
    // file. Without it the import could run while the text is still being written.
    auto out = sys.files().Open(kHelpFile, OpenMode::kOutput);
    out.Write(HelpText());
  }
  // The copy at kShellHelpPath is renewed on each call, even when a redirect follows, and it is
  // the one that cat displays below.
  hlvfs::ImportHostFile(sys, kHelpFile, kShellHelpPath);
  // "help", the redirect word and a name import the text under that name and show nothing on
  // screen. The redirect has to be item 2 and the name item 3.
  if (GetItem(line, 2) == kRedirect) {
    const std::string target = GetItem(line, 3);
    hlvfs::ImportHostFile(sys, kHelpFile,
                          target.empty() ? std::string(kDefaultHelpTarget) : target);
  } else {
    RunShell(sys, CatCommand(kShellHelpPath), hooks);
  }
}

void MakeDirCommand(core::System& sys, const text::TokenList& line, const ShellHooks&) {
  hlvfs::MakeDir(sys, GetItem(line, 2));
}

// Directory id 0 is the root, which has no record. It is therefore left out of the check below,
// where an empty record means that the current directory has gone.
void RemoveDirCommand(core::System& sys, const text::TokenList& line, const ShellHooks&) {
  hlvfs::RemoveDirTree(sys, RemovalMask(GetItem(line, 2)));
  // The user may have removed the directory they were in, or one above it:
  // the prompt then stands at the root rather than in a directory that is gone.
  if (sys.state.CurDir != 0 && hlvfs::EntryById(sys, sys.state.CurDir, hlvfs::kDirKind).empty()) {
    hlvfs::SetCurDir(sys, 0);
  }
}

void RemoveFilesCommand(core::System& sys, const text::TokenList& line, const ShellHooks&) {
  hlvfs::RemoveFiles(sys, RemovalMask(GetItem(line, 2)));
}

void EditCommand(core::System& sys, const text::TokenList& line, const ShellHooks& hooks) {
  // The editor belongs to the host: with no hook set, the command does nothing.
  if (hooks.edit_file) hooks.edit_file(sys, GetItem(line, 2));
}

void CatCommand(core::System& sys, const text::TokenList& line, const ShellHooks&) {
  ConcatFiles(sys, line);
}

void LsCommand(core::System& sys, const text::TokenList& line, const ShellHooks&) {
  ListDirectory(sys, line);
}

void ShowVersion(core::System& sys, const text::TokenList&, const ShellHooks&) {
  auto& screen = sys.screen();
  screen.SetForeground(kColourLightGreen);
  screen.Print(core::kReleaseBanner + "\r");
  screen.SetForeground(kColourLightBlue);
  screen.PrintLine("Build:" + services::BasicNumberText(sys.state.BuildNumber) + "\r");
  // The foreground colour stays set on the screen, so it goes back to normal here for whatever is
  // printed next.
  screen.SetForeground(kColourNormal);
}

// The one-word forms are compared whole; any other first word beginning with "cd" takes its path
// from item 2. Only a path that is not found prints a message in that case, and a successful
// change is silent.
void ChangeDir(core::System& sys, const text::TokenList& line, const ShellHooks&) {
  auto& screen = sys.screen();
  const std::string word = GetItem(line, 1);
  if (word == kCdRootSlash || word == kCdRootDots) {
    hlvfs::SetCurDir(sys, 0);
  } else if (word == kCdParent) {
    hlvfs::ParentDir(sys);
  } else if (word == kCdShow) {
    // The root has no record and so no name: it shows as "/", as in the
    // prompt.
    const auto place =
        hlvfs::DecodeEntryPlace(hlvfs::EntryById(sys, sys.state.CurDir, hlvfs::kDirKind));
    screen.PrintLine(place.value_or(hlvfs::EntryPlace{}).name + "/");
    screen.PrintLine("");
  } else {
    std::string path = GetItem(line, 2);
    // WalkPath is given a path that ends in a slash: "docs" becomes "docs/", "docs/" stays as it
    // is, and an empty item becomes "/".
    if (!path.ends_with('/')) path += '/';
    if (hlvfs::WalkPath(sys, path) == hlvfs::kDirNotFound) {
      screen.PrintLine(kCdNotFound);
      screen.PrintLine("");
    }
  }
}

using Command = void (*)(core::System&, const text::TokenList&, const ShellHooks&);

// One row of the command table. The word has to equal the whole first word, in the same case, and
// several words may share a handler, as the help forms do.
struct BuiltinEntry {
  std::string_view word;
  Command run;
};

// The built-in commands in the order a first word is compared with them.
// The cd family follows them all: it is any first word beginning with "cd".
constexpr BuiltinEntry kBuiltins[] = {
    {"clear", ClearScreen},   {"compile", CompileCommand},
    {"help", ShowHelp},       {"/?", ShowHelp},
    {"-?", ShowHelp},         {"md", MakeDirCommand},
    {"rd", RemoveDirCommand}, {"rf", RemoveFilesCommand},
    {"edit", EditCommand},    {"cat", CatCommand},
    {"ls", LsCommand},        {"ver", ShowVersion},
};

}  // namespace

// Each help line is preceded by a line break, so the text has none at its end. The empty first
// entry of kHelpLines leaves a blank line under the banner.
std::string HelpText() {
  std::string text = core::kReleaseBanner + std::string(kHelpBannerTail);
  for (const std::string_view help_line : kHelpLines) {
    text += "\r\n";
    text += help_line;
  }
  return text;
}

// A first word that matches nothing is dropped without a message or a result, so the caller cannot
// learn from here whether a command ran.
void DispatchBuiltin(core::System& sys, const text::TokenList& line, const ShellHooks& hooks) {
  const std::string word = GetItem(line, 1);
  for (const BuiltinEntry& builtin : kBuiltins) {
    if (word == builtin.word) {
      builtin.run(sys, line, hooks);
      return;
    }
  }
  // Reached only when no table word matched. The test is on the beginning of the word, so "cd",
  // "cd/" and even "cdx" all go to ChangeDir. A new command starting with "cd" needs a table row
  // to be seen before this.
  if (word.starts_with(kCdPrefix)) ChangeDir(sys, line, hooks);
}

}  // namespace shell
